#include "core/database/database.h"

#include "core/database/daos/history_dao.h"
#include "core/database/daos/usage_dao.h"
#include "core/database/tables.h"
#include "core/utils/private_files.h"
#include "core/utils/profile_folders.h"

#include <QDir>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcDatabase, "tandry.database")

QString errorText(const QSqlError& error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// Runs one statement that takes no data; returns the error text or empty.
QString execute(QSqlDatabase& connection, const QString& statement) {
    QSqlQuery query(connection);
    if (!query.exec(statement))
        return errorText(query.lastError());
    return {};
}

// SQLite keeps one process-wide folder for temporary files. It is set through a
// short-lived in-memory connection so that it is in place before the real file
// is opened. PRAGMA values cannot be bound, so the folder is written as an SQL
// string literal with its quotes doubled.
void setTemporaryDirectory(const QString& directory, const QString& connectionName) {
    {
        QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        memory.setDatabaseName(QStringLiteral(":memory:"));
        if (memory.open()) {
            QString literal = QDir::toNativeSeparators(directory);
            literal.replace(QLatin1Char('\''), QStringLiteral("''"));
            const QString error = execute(memory, QStringLiteral("PRAGMA temp_store_directory = '%1'").arg(literal));
            if (!error.isEmpty())
                qCWarning(lcDatabase) << "Could not set the folder for temporary files:" << error;
            memory.close();
        } else {
            qCWarning(lcDatabase) << "Could not set the folder for temporary files:" << errorText(memory.lastError());
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
}

// The schema version stored in the file (0 for a new file).
QString readSchemaVersion(QSqlDatabase& connection, int& version) {
    QSqlQuery versionQuery(connection);
    if (!versionQuery.exec(QStringLiteral("PRAGMA user_version")) || !versionQuery.next())
        return errorText(versionQuery.lastError());
    version = versionQuery.value(0).toInt();
    return {};
}

QString migrate(QSqlDatabase& connection, int version) {
    if (version >= tables::kSchemaVersion)
        return {};

    if (!connection.transaction())
        return errorText(connection.lastError());
    QString error;
    // Version 0 is a new file; version 1 already has the history table, which
    // the IF NOT EXISTS form leaves as it is with its rows.
    if (version < 1)
        error = execute(connection, QString::fromLatin1(tables::kCreateTransformHistory));
    if (error.isEmpty())
        error = execute(connection, QString::fromLatin1(tables::kCreateUsageEvents));
    if (error.isEmpty())
        error = execute(connection, QStringLiteral("PRAGMA user_version = %1").arg(tables::kSchemaVersion));
    if (!error.isEmpty()) {
        connection.rollback();
        return error;
    }
    if (!connection.commit())
        return errorText(connection.lastError());
    if (version > 0)
        qCInfo(lcDatabase) << "Database schema upgraded from version" << version << "to" << tables::kSchemaVersion;
    return {};
}

} // namespace

namespace database_detail {

// Owns the connection. Created on the caller's thread, moved to the database
// thread, and from then on used and deleted only there.
class DatabaseWorker final : public QObject {
public:
    DatabaseWorker(QString directory, QString connectionName)
        : m_directory(std::move(directory)), m_connectionName(std::move(connectionName)) {}

    ~DatabaseWorker() override {
        if (!m_open)
            return;
        {
            QSqlDatabase connection = QSqlDatabase::database(m_connectionName, false);
            connection.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }

    void execute(const Job& job) {
        if (!m_open) {
            const QString error = _open();
            if (!error.isEmpty()) {
                // Every caller gets the reason with its failed operation and
                // reports it; on the command line a second copy here would
                // only repeat it on standard error.
                qCInfo(lcDatabase) << "Could not open the database:" << error;
                job(nullptr, QStringLiteral("Could not open the database: ") + error);
                return;
            }
        }
        QSqlDatabase connection = QSqlDatabase::database(m_connectionName, false);
        job(&connection, QString());
    }

private:
    QString _open() {
        QString folderError;
        if (!private_files::makeFolder(m_directory, &folderError))
            return folderError;
        const QString file = QDir(m_directory).filePath(QString::fromLatin1(AppDatabase::kFileName));
        QStringList own{file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                        file + QStringLiteral("-journal")};
        if (profile_folders::isProfileFolder(m_directory))
            own.prepend(m_directory);
        private_files::tightenAndReport(own);
        // SQLite gives its journal files the main file's permissions, so a new
        // file starts private (an empty file is an empty database to SQLite).
        private_files::createFile(file);
        setTemporaryDirectory(m_directory, m_connectionName + QStringLiteral("-temp-setup"));

        QString error;
        {
            QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            connection.setDatabaseName(file);
            if (!connection.open()) {
                error = errorText(connection.lastError());
            } else {
                error = _prepare(connection);
                if (!error.isEmpty())
                    connection.close();
            }
        }
        if (!error.isEmpty()) {
            QSqlDatabase::removeDatabase(m_connectionName);
            return error;
        }
        m_open = true;
        return {};
    }

    QString _prepare(QSqlDatabase& connection) {
        // A file from a newer version may have tables or meanings this one
        // does not know: writing to it could damage the user's history, so it
        // is not used at all, and not even switched to write-ahead logging.
        int version = 0;
        if (const QString error = readSchemaVersion(connection, version); !error.isEmpty())
            return error;
        if (version > tables::kSchemaVersion) {
            return QStringLiteral("%1 belongs to a newer version of Tandry Text (schema version %2; this version "
                                  "knows up to %3). It is left unchanged; use the newer version, or move the file "
                                  "away to start a new one.")
                .arg(QString::fromLatin1(AppDatabase::kFileName))
                .arg(version)
                .arg(tables::kSchemaVersion);
        }
        QSqlQuery journal(connection);
        if (!journal.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return errorText(journal.lastError());
        // SQLite answers with the mode now in force; some file systems cannot
        // do write-ahead logging, which is worth a note but still works.
        if (journal.next() && journal.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            qCWarning(lcDatabase) << "Write-ahead logging unavailable; journal mode is" << journal.value(0).toString();
        journal.finish();
        return migrate(connection, version);
    }

    QString m_directory;
    QString m_connectionName;
    bool m_open = false;
};

} // namespace database_detail

AppDatabase::AppDatabase(QString directory, MicrosClock nowMicros)
    : m_directory(directory.isEmpty() ? profile_folders::dataFolder() : std::move(directory)),
      m_thread(std::make_unique<QThread>()) {
    // The address makes the connection name unique among databases open at once.
    const QString connectionName = QStringLiteral("tandry-db-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
    m_thread->setObjectName(QStringLiteral("database"));
    m_worker = new database_detail::DatabaseWorker(m_directory, connectionName);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    m_historyDao = std::make_unique<HistoryDao>(*this, std::move(nowMicros));
    m_usageDao = std::make_unique<UsageDao>(*this);
}

AppDatabase::~AppDatabase() {
    // Queued statements run first (the queue is in order); then the worker
    // closes the connection and is deleted on its own thread.
    database_detail::DatabaseWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_worker = nullptr;
    m_thread->quit();
    m_thread->wait();
}

QString AppDatabase::filePath() const {
    return QDir(m_directory).filePath(QString::fromLatin1(kFileName));
}

void AppDatabase::_post(database_detail::Job job) {
    database_detail::DatabaseWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, job = std::move(job)] { worker->execute(job); }, Qt::QueuedConnection);
}
