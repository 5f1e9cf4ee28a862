#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

// Launch at login: the per-user entry that starts the application when the
// user signs in. The entry itself is the only store of the setting, so every
// reader asks the service rather than a preference.
class StartupService {
public:
    virtual ~StartupService() = default;

    // Whether this system can start the application at login.
    virtual QCoro::Task<bool> isSupported() = 0;
    // Whether the entry exists now. Failures are logged and read as false.
    virtual QCoro::Task<bool> isEnabled() = 0;
    // Writes (true) or removes (false) the entry, pointing it at the running
    // executable. Failures are logged, never thrown: callers read isEnabled()
    // again to learn what really happened.
    virtual QCoro::Task<> setEnabled(bool enabled) = 0;
    // Points an existing, switched-on entry at this executable where it
    // should start it instead of another copy (one in a build folder, say).
    // Called once at start; nothing to do by default.
    virtual QCoro::Task<> keepEntryCurrent();

    // Whether the process was started by the entry: one argument is exactly
    // the flag autostartFlag() ("--autostart=1" does not count).
    bool wasLaunchedAtLogin(const QStringList& arguments) const;

    // The flag the entry passes on the command line.
    static QString autostartFlag();

    // The service of the running system.
    static std::unique_ptr<StartupService> forPlatform();
};
