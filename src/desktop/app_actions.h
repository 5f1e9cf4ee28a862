#pragma once

#include "desktop/app_command.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class AppModeNotifier;
class AppSettingsNotifier;
class QWidget;
class WindowService;

// The answers of the launch-at-login prompt, in button order.
enum class LaunchAtLoginChoice { enable, notNow, dontAskAgain };

// Opens an address in the user's default browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Answers whether the system accepted the request.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The desktop's own browser hand-off (QDesktopServices).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

// The application-wide actions shared by the tray, the full window, the about
// box and the update notice: dialogs opened over the full window, each never
// twice at once, and the product's web pages.
class AppActions final : public QObject {
    Q_OBJECT
public:
    // The maker's web site; the product's pages live under "/tandry-text/".
    static constexpr const char* kDefaultWebOrigin = "https://www.korvane.software";

    struct Dependencies {
        WindowService& windows;
        AppModeNotifier& appMode;
        AppSettingsNotifier& appSettings;
        UrlOpener& urls;
        // The widget dialogs open over (the full window's current screen);
        // null while there is none, and then no dialog opens.
        std::function<QWidget*()> dialogParent;
        // Scheme and host of the maker's web site, without a trailing slash.
        QString webOrigin = QString::fromLatin1(kDefaultWebOrigin);
    };

    // Each dialog opens over `parent` and completes when it closes. An unset
    // entry means that dialog is not available in this build: its action
    // still brings up the full window and then does nothing more.
    struct Dialogs {
        // `section` is a page's key ("general", "hotkeys", …); empty opens the first page.
        std::function<QCoro::Task<void>(QWidget* parent, QString section)> preferences;
        std::function<QCoro::Task<void>(QWidget* parent)> about;
        // The interactive update check with its result dialogs.
        std::function<QCoro::Task<void>(QWidget* parent)> updateCheck;
        std::function<QCoro::Task<void>(QWidget* parent)> onboarding;
        std::function<QCoro::Task<void>(QWidget* parent)> accessibilityRequired;
        // None when the prompt was closed without a choice.
        std::function<QCoro::Task<std::optional<LaunchAtLoginChoice>>(QWidget* parent)> launchAtLoginPrompt;
    };

    explicit AppActions(Dependencies dependencies, QObject* parent = nullptr);

    // Installs the dialogs; later screens plug theirs in here.
    void setDialogs(Dialogs dialogs) { m_dialogs = std::move(dialogs); }

    QCoro::Task<void> openPreferences(QString section = {});
    QCoro::Task<void> showAbout();
    QCoro::Task<void> checkForUpdates();
    // Marks onboarding as completed however the dialog ends.
    QCoro::Task<void> showOnboarding();
    QCoro::Task<void> showAccessibilityRequired();
    // None when the prompt was not shown or was closed without a choice.
    // `onShown` runs as the prompt opens, and only when it really does.
    QCoro::Task<std::optional<LaunchAtLoginChoice>> showLaunchAtLoginPrompt(std::function<void()> onShown = {});

    // Carries out a command that opens a dialog or a web page; the window and
    // quit commands belong to the application controller and do nothing here.
    void trigger(AppCommand command);

    void openDocumentation();
    void openChangelog();
    void openWebsite();

    QString documentationUrl() const;
    QString changelogUrl() const;
    QString websiteUrl() const;

    // Whether each dialog is showing now.
    bool isPreferencesOpen() const { return m_preferencesOpen; }
    bool isAboutOpen() const { return m_aboutOpen; }
    bool isUpdateCheckOpen() const { return m_updateCheckOpen; }
    bool isOnboardingOpen() const { return m_onboardingOpen; }
    bool isAccessibilityRequiredOpen() const { return m_accessibilityRequiredOpen; }
    bool isLaunchAtLoginPromptOpen() const { return m_launchAtLoginPromptOpen; }

private:
    // Brings up the full window: re-shaped when the palette is showing or the
    // mode is not the full window, otherwise just shown and focused.
    void _ensureFullWindowVisible();
    // Runs one dialog under its open flag and answers whether it was shown:
    // not when it is already open, has no parent to open over, or does not
    // exist. The flag is cleared when the dialog closes, also when it fails
    // (its exception then reaches the caller).
    // Callers keep `dialog` alive in their own frame until this completes
    // (named locals: no temporaries across a co_await, which GCC 12 may
    // destroy twice).
    using DialogOpener = std::function<QCoro::Task<void>(QWidget*)>;
    QCoro::Task<bool> _runDialog(bool AppActions::*openFlag, const DialogOpener& dialog);
    void _openWebPage(const QString& address);

    Dependencies m_deps;
    Dialogs m_dialogs;
    bool m_preferencesOpen = false;
    bool m_aboutOpen = false;
    bool m_updateCheckOpen = false;
    bool m_onboardingOpen = false;
    bool m_accessibilityRequiredOpen = false;
    bool m_launchAtLoginPromptOpen = false;
};
