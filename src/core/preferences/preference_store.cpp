/*
 * Holds the preferences as one JSON object in memory and mirrors it to a file. Loading happens
 * once, in the constructor, and fills the object or leaves it empty, in some cases also blocking
 * saves for the store's whole life. A setter edits the object and calls _changed(), which queues
 * _startWrite(); that hands a serialized copy to the thread pool, and _finishWrite() reports the
 * outcome and starts another write if values changed meanwhile. The flags in Private carry this
 * cycle without a lock, so setters and flush() belong on the store's own thread.
 */
#include "core/preferences/preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/utils/broken_file.h"
#include "core/utils/file_replace.h"
#include "core/utils/private_files.h"
#include "core/utils/profile_folders.h"
#include "core/utils/stored_json.h"

Q_LOGGING_CATEGORY(lcPreferences, "tandry.preferences")

using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// At most one write runs at a time. writeScheduled and dirty both mean that newer values still
// need saving, the first while no write runs and the second during one.
struct PreferenceStore::Private {
    Json values = Json::object();
    bool writeScheduled = false; // a write is queued for the next event-loop turn
    bool writing = false;        // a write runs on the pool
    bool dirty = false;          // values changed after the running write took its snapshot
    QFuture<FileReplaceOutcome> running;
    QFutureWatcher<FileReplaceOutcome> watcher;
    // Set when an unreadable file could not be moved aside: writing would destroy it.
    QString writesBlockedReason;

    // The pointer leads into values, so it is good only until the next change to them.
    const Json* find(const QString& key) const {
        const auto it = values.find(utf8(key));
        return it == values.end() ? nullptr : &*it;
    }
};

PreferenceStore::PreferenceStore(QString filePath, QObject* parent)
    : PreferenceStore(std::move(filePath), Access::readWrite, parent) {}

PreferenceStore::PreferenceStore(QString filePath, Access access, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_access(access), d(new Private) {
    connect(&d->watcher, &QFutureWatcherBase::finished, this, [this] { _finishWrite(); });
    _load();
}

PreferenceStore::~PreferenceStore() {
    // A pending or running write is completed first, because it still needs the state in d.
    flush();
    delete d;
}

QString PreferenceStore::defaultFilePath() {
    return profile_folders::configFolder() + QStringLiteral("/preferences.json");
}

void PreferenceStore::_load() {
    const QFileInfo info(m_filePath);
    if (m_access == Access::readWrite) {
        QStringList own{m_filePath};
        // The folder is tightened only when it is a profile folder; for a file kept elsewhere,
        // only the file is listed.
        if (profile_folders::isProfileFolder(info.absolutePath()))
            own.prepend(info.absolutePath());
        private_files::tightenAndReport(own);
    }
    // exists() follows links, so a dangling link counts as absent there; isSymLink() lets it fall
    // through to the regular-file check, which leaves it untouched.
    if (!info.exists() && !info.isSymLink())
        return; // a first start: defaults, saved on the first change
    // Only a regular file is read: a FIFO would block every start until
    // someone writes to it, and a device or folder is not ours to replace.
    if (!info.isFile()) {
        _keepUntouched(QStringLiteral("is not a regular file"));
        return;
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // Not the same as a damaged file: the user's settings may be fine,
        // only out of reach (permissions), so nothing is moved or replaced.
        _keepUntouched(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // A failed read can leave partial bytes, which would look like damaged JSON and get a sound
    // file moved aside.
    if (file.error() != QFileDevice::NoError) {
        _keepUntouched(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return;
    }
    file.close();
    stored_json::Parsed parsed = stored_json::parseStored(bytes);
    if (parsed.problem == stored_json::Problem::tooDeep) {
        _setAside(QStringLiteral("is nested deeper than %1 levels").arg(stored_json::kMaxDepth));
        return;
    }
    if (!parsed.ok()) {
        _setAside(QStringLiteral("is not valid JSON"));
        return;
    }
    if (!parsed.value.is_object()) {
        _setAside(QStringLiteral("does not hold a JSON object"));
        return;
    }
    d->values = std::move(parsed.value);
}

void PreferenceStore::_keepUntouched(const QString& reason) {
    d->writesBlockedReason = QStringLiteral("%1 %2; it is left untouched").arg(m_filePath, reason);
    qCWarning(lcPreferences).noquote() << "Preference file" << m_filePath << reason
                                       << "- running with default settings and not saving any";
}

void PreferenceStore::_setAside(const QString& reason) {
    // The damaged file may still hold settings the user wants back, so it is
    // kept under a new name instead of being replaced by the next write.
    if (const std::optional<QString> target = moveBrokenFileAside(m_filePath)) {
        qCWarning(lcPreferences).noquote() << "Preference file" << m_filePath << reason << "- moved it to" << *target
                                           << "and starting with default settings";
        // Saving stays enabled, since the old content now exists under the other name.
        return;
    }
    d->writesBlockedReason =
        QStringLiteral("%1 %2 and could not be moved aside; it is left untouched").arg(m_filePath, reason);
    qCWarning(lcPreferences).noquote() << "Preference file" << m_filePath << reason
                                       << "and could not be moved aside; starting with default settings"
                                       << "and not saving any";
}

bool PreferenceStore::contains(const QString& key) const {
    return d->find(key) != nullptr;
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    const Json* value = d->find(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
    const Json* value = d->find(key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // is_number_integer() is also true for unsigned values; 9223372036854775808 is one past the
    // qint64 maximum and would otherwise turn into a negative number.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return value->get<qint64>();
}

std::optional<double> PreferenceStore::getDouble(const QString& key) const {
    const Json* value = d->find(key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    const Json* value = d->find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return fromUtf8(value->get<std::string>());
}

std::optional<QStringList> PreferenceStore::getStringList(const QString& key) const {
    const Json* value = d->find(key);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    for (const Json& item : *value) {
        // One entry of another type rejects the whole array: ["a", 1] gives none here, while
        // getStrings() gives just "a".
        if (!item.is_string())
            return std::nullopt;
        list.append(fromUtf8(item.get<std::string>()));
    }
    return list;
}

std::optional<QStringList> PreferenceStore::getStrings(const QString& key) const {
    const Json* value = d->find(key);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    for (const Json& item : *value) {
        if (item.is_string())
            list.append(fromUtf8(item.get<std::string>()));
    }
    return list;
}

void PreferenceStore::setBool(const QString& key, bool value) {
    // Assigning to an existing key keeps its place in the ordered object and a new key goes to the
    // end, so the file's order survives edits.
    d->values[utf8(key)] = value;
    _changed();
}

void PreferenceStore::setInt(const QString& key, qint64 value) {
    d->values[utf8(key)] = value;
    _changed();
}

void PreferenceStore::setDouble(const QString& key, double value) {
    d->values[utf8(key)] = value;
    _changed();
}

void PreferenceStore::setString(const QString& key, const QString& value) {
    d->values[utf8(key)] = utf8(value);
    _changed();
}

void PreferenceStore::setStringList(const QString& key, const QStringList& value) {
    Json list = Json::array();
    for (const QString& item : value)
        list.push_back(utf8(item));
    d->values[utf8(key)] = std::move(list);
    _changed();
}

void PreferenceStore::remove(const QString& key) {
    d->values.erase(utf8(key));
    _changed();
}

void PreferenceStore::_changed() {
    if (m_access == Access::readOnly)
        return;
    if (d->writing) {
        // The running write took an older snapshot; one more follows it.
        d->dirty = true;
        return;
    }
    if (d->writeScheduled)
        return;
    // Deferring to the next event-loop turn folds setters called together
    // (width then height) into one write.
    d->writeScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // flush() may have done the write before this queued call runs; the cleared flag then
            // makes it do nothing.
            if (d->writeScheduled && !d->writing)
                _startWrite();
        },
        Qt::QueuedConnection);
}

void PreferenceStore::_startWrite() {
    d->writeScheduled = false;
    d->dirty = false;
    // A blocked save reports its reason at each attempt; the flags are already cleared, so flush()
    // still comes to an end.
    if (!d->writesBlockedReason.isEmpty()) {
        qCWarning(lcPreferences).noquote() << "Not saving preferences:" << d->writesBlockedReason;
        Q_EMIT writeFailed(d->writesBlockedReason);
        return;
    }
    // The replace handler turns invalid UTF-8 into U+FFFD, where the default handler would throw.
    QByteArray bytes = QByteArray::fromStdString(d->values.dump(2, ' ', false, Json::error_handler_t::replace));
    bytes.append('\n');
    d->writing = true;
    // The task gets its own copies of the path and the bytes, so setters may go on changing values
    // while it runs.
    d->running = QtConcurrent::run(replaceFileContents, m_filePath, bytes);
    d->watcher.setFuture(d->running);
}

void PreferenceStore::_finishWrite() {
    // Both the watcher and flush() end up here; whoever comes first handles the
    // outcome, the other finds nothing to do.
    if (!d->writing || !d->running.isFinished())
        return;
    const FileReplaceOutcome outcome = d->running.result();
    // The state is reset before the signals go out, so a slot that calls a setter schedules a
    // fresh write instead of marking a finished one dirty.
    d->writing = false;
    d->running = QFuture<FileReplaceOutcome>();
    if (outcome.ok) {
        Q_EMIT written();
    } else {
        qCWarning(lcPreferences).noquote()
            << "Saving preferences failed:" << outcome.error << "- the file keeps its earlier content";
        Q_EMIT writeFailed(outcome.error);
    }
    // Values changed during the write are saved now, whether it succeeded or not. Without such a
    // change, a failed write waits for the next setter.
    if (d->dirty)
        _startWrite();
}

void PreferenceStore::flush() {
    // Each pass settles one stage: a running write is waited for, a queued one is started. If a
    // setter ran during a write, finishing that write starts a second one, and the next pass waits
    // for it too.
    for (;;) {
        if (d->writing) {
            d->running.waitForFinished();
            // Called directly because the watcher's signal needs a turn of the event loop, which
            // this blocking loop never gives it.
            _finishWrite();
        } else if (d->writeScheduled || d->dirty) {
            _startWrite();
        } else {
            return;
        }
    }
}
