#pragma once

#include "platform/startup_service.h"
#include "platform/x11/autostart_executable.h"

#include <functional>

// Launch at login on Linux desktops: a desktop entry in the user's XDG
// autostart folder ($XDG_CONFIG_HOME/autostart/tandry-text.desktop) that runs
// the executable with "--autostart". Session managers of every major desktop
// read that folder, on X11 and Wayland alike.
class XdgAutostartStartupService final : public StartupService {
public:
    // configHome: the XDG configuration folder; empty means $XDG_CONFIG_HOME,
    // or ~/.config when that is unset or not an absolute path.
    // executable answers, at the time of each write, which executable the
    // entry starts; none means autostartExecutableOfThisProcess(): the
    // installed program when it runs installed, else the running file.
    explicit XdgAutostartStartupService(QString configHome = QString(),
                                        std::function<AutostartExecutable()> executable = {});

    QCoro::Task<bool> isSupported() override;
    // True when the entry exists and is not switched off inside the file
    // ("Hidden=true" or "X-GNOME-Autostart-enabled=false", which is how
    // desktop settings tools disable an entry without deleting it).
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<> setEnabled(bool enabled) override;
    // The installed program rewrites a switched-on entry whose Exec line
    // starts something else (a build folder's copy); a copy that is not
    // installed leaves the entry as it is.
    QCoro::Task<> keepEntryCurrent() override;

    // Where the entry lives.
    QString entryPath() const;

    // The entry's text for the executable. None when the path cannot be
    // written into a desktop entry (it holds a line break).
    static std::optional<QString> entryFor(const QString& executablePath);

private:
    QString _configHome() const;

    QString m_configHome;
    std::function<AutostartExecutable()> m_executable;
};
