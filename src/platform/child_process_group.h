#pragma once

#include <QtGlobal>

class QProcess;

// A program the user runs as a transform may start programs of its own (a
// shell script, `sleep 100 &`). To stop all of them, the program runs as the
// leader of a process group of its own and is signalled as a whole group.
//
// On Windows the program runs in a job object of its own instead, which holds
// every program it starts; ending the group ends the job.
namespace child_process_group {

// Makes `process` start its program as the leader of a new process group.
// Call before QProcess::start(), and call groupAfterStart() right after it
// (on Windows the program starts suspended and runs from there).
void startInOwnGroup(QProcess& process);

// The group of a program started with startInOwnGroup(); call right after
// QProcess::start(). It also makes the group from this side, so that a signal
// sent before the child got to do so itself still reaches it. 0 when the
// process did not start.
qint64 groupAfterStart(QProcess& process);

// Asks every process of the group to end (SIGTERM; on Windows, where console
// programs have no such request, the job is ended). `leader` is the leader's
// QProcess where one is still at hand (used where there is no group).
void terminateGroup(qint64 group, QProcess* leader);

// Ends every process of the group at once (SIGKILL).
void killGroup(qint64 group, QProcess* leader);

// True while any process of the group still runs. Processes that have ended
// but are not yet reaped by their parent do not count.
bool isGroupAlive(qint64 group, const QProcess* leader);

// For the command line: when the process receives SIGINT, SIGTERM or SIGHUP
// (Ctrl+C in the terminal, the terminal closing), every group started since
// is asked to end (SIGTERM) before the signal does what it would have done.
// The user's program runs in a group of its own, so the terminal's Ctrl+C
// never reaches it by itself. No-op on Windows.
void endGroupsOnTerminationSignals();

} // namespace child_process_group
