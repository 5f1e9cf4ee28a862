#pragma once

// Watching a program a test started through the application: the pid it
// wrote to a file, and whether it has ended.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// The pid written to `path` (by `echo $$ > path`), once it is there; 0 when
// nothing came within 10 s.
inline qint64 waitForPidFile(const QString& path) {
    qint64 pid = 0;
    const bool written = QTest::qWaitFor(
        [&] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                pid = file.readAll().trimmed().toLongLong();
            return pid > 0;
        },
        10000);
    return written ? pid : 0;
}

// Whether a process has ended. A zombie that its parent has not reaped yet
// has ended too.
inline bool processIsGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.size() < end + 3 || line.at(end + 2) == 'Z' || line.at(end + 2) == 'X';
}

inline bool waitUntilGone(qint64 pid) {
    return QTest::qWaitFor([pid] { return processIsGone(pid); }, 10000);
}
