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

#elif defined(Q_OS_WIN)

#include <QMutex>
#include <QVariant>

#include <map>
#include <windows.h>

// Windows: the program starts suspended and is put into a job object of its
// own before it runs, so every program it starts is in the job as well; the
// job ends them all at once. Windows has no gentle "please end" that console
// programs see, so asking the group to end ends it. The job is made with
// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE: when this process goes away, however it
// ends, the system ends what is left in its jobs. Where no job can be made the
// leader alone is ended.
namespace {

const char* const kProcessInformationProperty = "tandry_process_information";

// The jobs by the leader's process id (the group's number).
QMutex g_jobsLock;
std::map<qint64, HANDLE> g_jobs;

HANDLE jobOf(qint64 group) {
    const QMutexLocker lock(&g_jobsLock);
    const auto it = g_jobs.find(group);
    return it == g_jobs.end() ? nullptr : it->second;
}

void forgetJob(qint64 group) {
    const QMutexLocker lock(&g_jobsLock);
    const auto it = g_jobs.find(group);
    if (it == g_jobs.end())
        return;
    CloseHandle(it->second); // ends whatever is still in it
    g_jobs.erase(it);
}

HANDLE newKillOnCloseJob() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

void endLeader(QProcess* leader) {
    if (leader && leader->state() != QProcess::NotRunning)
        leader->kill();
}

} // namespace

namespace child_process_group {

void endGroupsOnTerminationSignals() {}

void startInOwnGroup(QProcess& process) {
    QProcess* target = &process;
    process.setCreateProcessArgumentsModifier([target](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_SUSPENDED;
        target->setProperty(kProcessInformationProperty, QVariant::fromValue(quintptr(arguments->processInformation)));
    });
}

qint64 groupAfterStart(QProcess& process) {
    const qint64 pid = process.processId();
    const auto* information =
        reinterpret_cast<const PROCESS_INFORMATION*>(process.property(kProcessInformationProperty).value<quintptr>());
    process.setProperty(kProcessInformationProperty, QVariant());
    if (pid <= 0 || !information || !information->hProcess)
        return pid;
    if (const HANDLE job = newKillOnCloseJob()) {
        if (AssignProcessToJobObject(job, information->hProcess)) {
            forgetJob(pid); // a job left from an earlier process with this id
            const QMutexLocker lock(&g_jobsLock);
            g_jobs[pid] = job;
        } else {
            CloseHandle(job);
        }
    }
    ResumeThread(information->hThread);
    return pid;
}

void terminateGroup(qint64 group, QProcess* leader) {
    killGroup(group, leader);
}

void killGroup(qint64 group, QProcess* leader) {
    if (const HANDLE job = jobOf(group)) {
        TerminateJobObject(job, 1);
        forgetJob(group);
        return;
    }
    endLeader(leader);
}

bool isGroupAlive(qint64 group, const QProcess* leader) {
    if (const HANDLE job = jobOf(group)) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting,
                                      nullptr) &&
            accounting.ActiveProcesses > 0)
            return true;
        if (!leader || leader->state() == QProcess::NotRunning)
            forgetJob(group);
        return leader && leader->state() != QProcess::NotRunning;
    }
    return leader && leader->state() != QProcess::NotRunning;
}

} // namespace child_process_group

#else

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
