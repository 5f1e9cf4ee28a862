/*
 * Reads from /proc whether processes have ended, and polls that answer, or a pid file, while the
 * event loop keeps running.
 */
#include "support/process_probe.h"

#include <QFile>
#include <QString>
#include <QTest>
#include <algorithm>

namespace process_probe {

bool isGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or ')', so the last one
    // counts: in "42 (a) b) Z 1" it is at index 8 and the state Z at index 10.
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.size() < end + 3 || line.at(end + 2) == 'Z' || line.at(end + 2) == 'X';
}

bool waitUntilGone(const QList<qint64>& pids, int boundMs) {
    return QTest::qWaitFor([&] { return std::all_of(pids.begin(), pids.end(), isGone); }, boundMs);
}

qint64 waitForPidFile(const QString& path) {
    qint64 pid = 0;
    const bool written = QTest::qWaitFor(
        [&] {
            // A file that is still empty converts to 0, so the polling goes on.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                pid = file.readAll().trimmed().toLongLong();
            return pid > 0;
        },
        10000);
    return written ? pid : 0;
}

QList<qint64> pidsIn(const QByteArray& line) {
    QList<qint64> pids;
    for (const QByteArray& word : line.simplified().split(' ')) {
        bool ok = false;
        const qint64 pid = word.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    return pids;
}

} // namespace process_probe
