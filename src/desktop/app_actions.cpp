/*
 * Brings up the full window, then runs the requested dialog over it as a coroutine, or hands a web
 * address to the URL opener. Every dialog passes through one shared runner, which holds that
 * dialog's open flag while it is showing. A dialog can outlast this object, so code that resumes
 * after one checks a guarded pointer before touching members.
 */
#include "desktop/app_actions.h"

#include "desktop/window_service.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"

#include <QDesktopServices>
#include <QWidget>

namespace {

// Clears a dialog's open flag when the dialog ends, however it ends; does
// nothing if the actions object is gone by then.
class OpenFlagGuard final {
public:
    OpenFlagGuard(AppActions* owner, bool AppActions::*flag) : m_owner(owner), m_flag(flag) {}
    ~OpenFlagGuard() {
        if (m_owner)
            (m_owner.data()->*m_flag) = false;
    }
    OpenFlagGuard(const OpenFlagGuard&) = delete;
    OpenFlagGuard& operator=(const OpenFlagGuard&) = delete;

private:
    QPointer<AppActions> m_owner;
    bool AppActions::*m_flag;
};

} // namespace

bool DesktopUrlOpener::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

AppActions::AppActions(Dependencies dependencies, QObject* parent) : QObject(parent), m_deps(std::move(dependencies)) {}

QCoro::Task<void> AppActions::openPreferences(QString section) {
    _ensureFullWindowVisible();
    // Stays empty when no preferences dialog is installed, which _runDialog answers with false.
    // Wrapping an empty function in the lambda would look like a dialog that exists and throw when
    // called.
    DialogOpener open;
    if (auto dialog = m_dialogs.preferences)
        open = [dialog, section](QWidget* parent) { return dialog(parent, section); };
    co_await _runDialog(&AppActions::m_preferencesOpen, open);
}

QCoro::Task<void> AppActions::showAbout() {
    _ensureFullWindowVisible();
    const DialogOpener open = m_dialogs.about;
    co_await _runDialog(&AppActions::m_aboutOpen, open);
}

QCoro::Task<void> AppActions::checkForUpdates() {
    _ensureFullWindowVisible();
    const DialogOpener open = m_dialogs.updateCheck;
    co_await _runDialog(&AppActions::m_updateCheckOpen, open);
}

QCoro::Task<void> AppActions::showOnboarding() {
    _ensureFullWindowVisible();
    QPointer<AppActions> self(this);
    bool shown = false;
    try {
        const DialogOpener open = m_dialogs.onboarding;
        shown = co_await _runDialog(&AppActions::m_onboardingOpen, open);
    } catch (...) {
        // A failed dialog still counts as seen, so it does not come back at
        // every start.
        if (self)
            m_deps.appSettings.setOnboardingCompleted();
        // Rethrown after the mark is stored, so the caller still learns of the failure.
        throw;
    }
    // A call that showed nothing, because the dialog was already open or had no parent, does not
    // count as seen and leaves the setting alone.
    if (shown && self)
        m_deps.appSettings.setOnboardingCompleted();
}

QCoro::Task<void> AppActions::showAccessibilityRequired() {
    _ensureFullWindowVisible();
    const DialogOpener open = m_dialogs.accessibilityRequired;
    co_await _runDialog(&AppActions::m_accessibilityRequiredOpen, open);
}

QCoro::Task<std::optional<LaunchAtLoginChoice>> AppActions::showLaunchAtLoginPrompt(std::function<void()> onShown) {
    _ensureFullWindowVisible();
    // Owned jointly with the wrapper below so neither depends on the other's
    // frame still being alive when the prompt answers.
    auto choice = std::make_shared<std::optional<LaunchAtLoginChoice>>();
    DialogOpener open;
    if (auto prompt = m_dialogs.launchAtLoginPrompt)
        open = [prompt, choice, onShown](QWidget* parent) -> QCoro::Task<void> {
            // Runs inside the opener, which _runDialog calls only after its own checks have
            // passed, so a refused prompt never reports itself as shown.
            if (onShown)
                onShown();
            *choice = co_await prompt(parent);
        };
    co_await _runDialog(&AppActions::m_launchAtLoginPromptOpen, open);
    // Still none if the opener never ran or the prompt closed without a choice.
    co_return *choice;
}

void AppActions::trigger(AppCommand command) {
    switch (command) {
    case AppCommand::preferences:
        // The returned task is dropped here and in the cases below: a QCoro task starts at once
        // and runs on without being awaited.
        openPreferences();
        break;
    case AppCommand::checkForUpdates:
        checkForUpdates();
        break;
    case AppCommand::documentation:
        openDocumentation();
        break;
    case AppCommand::welcome:
        showOnboarding();
        break;
    case AppCommand::about:
        showAbout();
        break;
    case AppCommand::changelog:
        openChangelog();
        break;
    case AppCommand::showFullWindow:
    case AppCommand::quit:
        break;
    }
}

void AppActions::openDocumentation() {
    _openWebPage(documentationUrl());
}

void AppActions::openChangelog() {
    _openWebPage(changelogUrl());
}

void AppActions::openWebsite() {
    _openWebPage(websiteUrl());
}

QString AppActions::documentationUrl() const {
    return m_deps.webOrigin + QStringLiteral("/tandry-text/docs/");
}

QString AppActions::changelogUrl() const {
    return m_deps.webOrigin + QStringLiteral("/tandry-text/changelog/");
}

QString AppActions::websiteUrl() const {
    return m_deps.webOrigin + QStringLiteral("/tandry-text/");
}

void AppActions::_ensureFullWindowVisible() {
    // Both conditions are needed: the window can still be in the palette layout while the mode
    // already says full window.
    if (m_deps.appMode.value() != AppMode::fullWindow || m_deps.windows.inPaletteLayout()) {
        m_deps.windows.showFullWindow();
        m_deps.appMode.setMode(AppMode::fullWindow);
    } else {
        m_deps.windows.showWindow();
    }
}

QCoro::Task<bool> AppActions::_runDialog(bool AppActions::*openFlag, const DialogOpener& dialog) {
    if (!dialog || this->*openFlag)
        co_return false;
    QWidget* parent = m_deps.dialogParent ? m_deps.dialogParent() : nullptr;
    if (!parent)
        co_return false;
    // Nothing suspends between the check of this flag and setting it, so a second call made while
    // the dialog is open finds it set and returns false.
    this->*openFlag = true;
    // Clears the flag on normal return and when the dialog throws. After the wait, only this guard
    // goes back to the object, and it does so through a QPointer.
    OpenFlagGuard guard(this, openFlag);
    co_await dialog(parent);
    co_return true;
}

void AppActions::_openWebPage(const QString& address) {
    // Strict mode makes a malformed address invalid instead of repairing it. If webOrigin lacked
    // its scheme, the text would parse as a relative path without a host, and the check below
    // would drop it.
    const QUrl url(address, QUrl::StrictMode);
    // An address that does not parse is dropped quietly: there is nothing the
    // user could do about it.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return;
    m_deps.urls.openUrl(url);
}
