#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Whether processes the tests started (through the program under test) have
// ended, read from /proc. A zombie that its parent (often init) has not
// reaped yet has ended too.
namespace process_probe {

bool isGone(qint64 pid);

// Waits up to `boundMs`, running the event loop, until every pid is gone.
bool waitUntilGone(const QList<qint64>& pids, int boundMs = 10000);

// The pid a script wrote to `path` (`echo $$ > path`), once it is there; 0
// when nothing came within 10 s.
qint64 waitForPidFile(const QString& path);

// The pids of a line like "123 456" (what the tests' scripts write with `echo $$ $!`).
QList<qint64> pidsIn(const QByteArray& line);

} // namespace process_probe
