#include "platform/child_process_group.h"

#include <QProcess>

#include <array>
#include <atomic>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

void signalGroup(qint64 group, int signal) {
    if (group <= 0)
        return;
    if (::kill(-pid_t(group), signal) == 0 || errno != ESRCH)
        return;
    // The child may not have made its group yet (it does so between fork and
    // exec); then the leader alone is all there is to signal.
    ::kill(pid_t(group), signal);
}

#if defined(Q_OS_LINUX)
// Reads the state and the process group from /proc/<pid>/stat. The command
// name in brackets may hold spaces and brackets itself, so the fields are
// read after the last ')'.
bool readStat(const char* pid, char& state, long& group) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    char buffer[1024];
    const size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[length] = '\0';
    const char* end = std::strrchr(buffer, ')');
    long parent = 0;
    return end && std::sscanf(end + 1, " %c %ld %ld", &state, &parent, &group) == 3;
}

// kill(-group, 0) also succeeds while the only members left are zombies
// waiting for their parent (often init) to reap them; those have ended.
bool hasLivingMember(qint64 group) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool living = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        char state = 0;
        long memberGroup = 0;
        if (readStat(entry->d_name, state, memberGroup) && memberGroup == group && state != 'Z' && state != 'X') {
            living = true;
            break;
        }
    }
    ::closedir(proc);
    return living;
}
#endif

// The groups started since endGroupsOnTerminationSignals() (the command line
// runs one); a ring, so the oldest are forgotten first.
std::atomic<bool> g_trackGroups{false};
std::array<std::atomic<pid_t>, 8> g_groups{};
std::atomic<unsigned> g_nextGroup{0};

void endGroupsAndReraise(int signal) {
    for (std::atomic<pid_t>& group : g_groups) {
        if (const pid_t pid = group.load(); pid > 0)
            ::kill(-pid, SIGTERM);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

namespace child_process_group {

void endGroupsOnTerminationSignals() {
    g_trackGroups = true;
    struct sigaction action {};
    action.sa_handler = endGroupsAndReraise;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void startInOwnGroup(QProcess& process) {
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

qint64 groupAfterStart(QProcess& process) {
    const qint64 pid = process.processId();
    if (pid <= 0)
        return 0;
    // Fails harmlessly (EACCES) once the child has run exec.
    ::setpgid(pid_t(pid), pid_t(pid));
    if (g_trackGroups)
        g_groups[g_nextGroup++ % g_groups.size()] = pid_t(pid);
    return pid;
}

void terminateGroup(qint64 group, QProcess*) {
    signalGroup(group, SIGTERM);
}

void killGroup(qint64 group, QProcess*) {
    signalGroup(group, SIGKILL);
}

bool isGroupAlive(qint64 group, const QProcess*) {
    if (group <= 0)
        return false;
    if (::kill(-pid_t(group), 0) != 0)
        return errno == EPERM;
#if defined(Q_OS_LINUX)
    return hasLivingMember(group);
#else
    return true;
#endif
}

} // namespace child_process_group

#else

// Windows: no groups to signal. QProcess::kill() ends the leader only;
// terminate() would post WM_CLOSE, which console programs never see.
namespace child_process_group {

void endGroupsOnTerminationSignals() {}

void startInOwnGroup(QProcess&) {}

qint64 groupAfterStart(QProcess& process) {
    return process.processId();
}

void terminateGroup(qint64, QProcess* leader) {
    if (leader && leader->state() != QProcess::NotRunning)
        leader->kill();
}

void killGroup(qint64, QProcess* leader) {
    if (leader && leader->state() != QProcess::NotRunning)
        leader->kill();
}

bool isGroupAlive(qint64, const QProcess* leader) {
    return leader && leader->state() != QProcess::NotRunning;
}

} // namespace child_process_group

#endif
