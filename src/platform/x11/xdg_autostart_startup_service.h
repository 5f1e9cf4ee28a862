#pragma once

#include "platform/startup_service.h"

#include <functional>

// Launch at login on Linux desktops: a desktop entry in the user's XDG
// autostart folder ($XDG_CONFIG_HOME/autostart/tandry-text.desktop) that runs
// the executable with "--autostart". Session managers of every major desktop
// read that folder, on X11 and Wayland alike.
class XdgAutostartStartupService final : public StartupService {
public:
    // configHome: the XDG configuration folder; empty means $XDG_CONFIG_HOME,
    // or ~/.config when that is unset or not an absolute path.
    // executablePath answers the running executable's full path at the time of
    // each write; none means the running application's own.
    explicit XdgAutostartStartupService(QString configHome = QString(), std::function<QString()> executablePath = {});

    QCoro::Task<bool> isSupported() override;
    // True when the entry exists and is not switched off inside the file
    // ("Hidden=true" or "X-GNOME-Autostart-enabled=false", which is how
    // desktop settings tools disable an entry without deleting it).
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<> setEnabled(bool enabled) override;

    // Where the entry lives.
    QString entryPath() const;

    // The entry's text for the executable. None when the path cannot be
    // written into a desktop entry (it holds a line break).
    static std::optional<QString> entryFor(const QString& executablePath);

private:
    QString _configHome() const;

    QString m_configHome;
    std::function<QString()> m_executablePath;
};
