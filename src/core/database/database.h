#pragma once

#include "core/utils/result.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QSqlDatabase;
class QThread;
class HistoryDao;
class UsageDao;

namespace database_detail {
class DatabaseWorker;
// Runs on the database thread with the open connection, or with null and the
// reason when the file could not be opened.
using Job = std::function<void(QSqlDatabase* connection, const QString& openError)>;
} // namespace database_detail

// The application's SQLite database (history and AI usage). One connection on
// one background thread runs every statement, in the order they were issued;
// results come back on the thread that asked. The file is opened on the first
// query: created with its folder when missing (both readable by the user
// alone; an older profile's folder and files are tightened then), switched to
// write-ahead logging, and brought to the current schema version. Destroying the object finishes the
// queued statements, closes the connection on its own thread and stops it.
class AppDatabase final {
public:
    static constexpr char kFileName[] = "tandry_text.db";

    using MicrosClock = std::function<qint64()>;

    // `directory` holds the database file (and SQLite's temporary files); empty
    // means the per-user application data folder. `nowMicros` is the clock of
    // history timestamps (microseconds since the epoch); empty means the system clock.
    explicit AppDatabase(QString directory = {}, MicrosClock nowMicros = {});
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // How long an insert keeps trying while another connection (a second
    // running copy of the program) holds the database, beyond SQLite's own
    // five-second wait per attempt.
    static constexpr std::chrono::milliseconds kDefaultWritePatience{30000};
    std::chrono::milliseconds writePatience() const { return m_writePatience; }
    // For tests that need to see an insert give up.
    void setWritePatience(std::chrono::milliseconds patience) { m_writePatience = patience; }

    QString directory() const { return m_directory; }
    QString filePath() const;

    HistoryDao& historyDao() { return *m_historyDao; }
    UsageDao& usageDao() { return *m_usageDao; }

    // Runs `work` on the database thread with the open connection. The awaiting
    // coroutine resumes on its own thread. A file that cannot be opened fails
    // the operation with the reason; the next call tries to open it again.
    template <typename T> QCoro::Task<Result<T>> run(std::function<Result<T>(QSqlDatabase&)> work) {
        // Deliberately not a coroutine itself: GCC 12 mis-binds coroutine
        // parameters captured by lambdas in the coroutine body.
        auto promise = std::make_shared<QPromise<Result<T>>>();
        QFuture<Result<T>> future = promise->future();
        promise->start();
        _post([promise, work = std::move(work)](QSqlDatabase* connection, const QString& openError) {
            promise->addResult(connection ? work(*connection) : Result<T>::failure(openError));
            promise->finish();
        });
        return _awaitResult(std::move(future));
    }

private:
    template <typename T> static QCoro::Task<Result<T>> _awaitResult(QFuture<Result<T>> future) {
        // The future's watcher lives on this thread, so the result is handed
        // over here and not on the database thread.
        co_return co_await future;
    }

    void _post(database_detail::Job job);

    QString m_directory;
    std::chrono::milliseconds m_writePatience = kDefaultWritePatience;
    std::unique_ptr<QThread> m_thread;
    database_detail::DatabaseWorker* m_worker = nullptr; // lives on m_thread, deleted there
    std::unique_ptr<HistoryDao> m_historyDao;
    std::unique_ptr<UsageDao> m_usageDao;
};
