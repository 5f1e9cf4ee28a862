/*
 * Asks whether the program should start at login and hands the answer to a coroutine. Each of the
 * three buttons goes through _choose(), which stores its answer and accepts the dialog; a
 * rejection stores nothing. showLaunchAtLoginPromptDialog() lets runDialog() show the dialog and
 * read choice() after it ends, just before the dialog is scheduled for deletion.
 */
#include "ui/dialogs/launch_at_login_prompt_dialog.h"

#include "ui/dialogs/dialog_end.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

LaunchAtLoginPromptDialog::LaunchAtLoginPromptDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("launchAtLoginPrompt"));
    setWindowTitle(tr("Launch at login?"));
    setAccessibleName(tr("Launch at login?"));
    setFixedWidth(400);

    auto* icon = new QLabel(this);
    icon->setPixmap(appIcon(AppIcon::rocket, themeRoleColor(palette(), SchemeRole::primary), 32).pixmap(32, 32));
    auto* title = new QLabel(tr("Launch at login?"), this);
    title->setFont(AppTheme::font(TextStyle::titleMedium));
    auto* text =
        new QLabel(tr("Start Tandry Text automatically when you log in, so your hotkey is always ready. It "
                      "opens quietly in the system tray — no window.") +
                       QStringLiteral("\n\n") + tr("You can change this any time in Settings or from the tray menu."),
                   this);
    text->setObjectName(QStringLiteral("launchAtLoginText"));
    text->setWordWrap(true);

    m_dontAsk = new QPushButton(tr("Don't ask again"), this);
    m_dontAsk->setObjectName(QStringLiteral("launchAtLoginDontAsk"));
    m_dontAsk->setAccessibleName(tr("Don't ask again"));
    // A focused auto-default button would take over Enter from the default one. With this off here
    // and on "Not now", Enter stays with "Launch at login".
    m_dontAsk->setAutoDefault(false);
    m_notNow = new QPushButton(tr("Not now"), this);
    m_notNow->setObjectName(QStringLiteral("launchAtLoginNotNow"));
    m_notNow->setAccessibleName(tr("Not now"));
    m_notNow->setAutoDefault(false);
    m_enable = new QPushButton(tr("Launch at login"), this);
    m_enable->setObjectName(QStringLiteral("launchAtLoginEnable"));
    m_enable->setAccessibleName(tr("Launch at login"));
    m_enable->setProperty("filled", true);
    m_enable->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(m_dontAsk);
    buttons->addStretch(1);
    buttons->addWidget(m_notNow);
    buttons->addWidget(m_enable);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    layout->addLayout(buttons);

    connect(m_dontAsk, &QPushButton::clicked, this, [this] { _choose(LaunchAtLoginChoice::dontAskAgain); });
    connect(m_notNow, &QPushButton::clicked, this, [this] { _choose(LaunchAtLoginChoice::notNow); });
    connect(m_enable, &QPushButton::clicked, this, [this] { _choose(LaunchAtLoginChoice::enable); });
    new OutsideClickCloser(this);
    // The wrapped text decides the height at the fixed width.
    text->setMinimumWidth(400 - 48);
    // The 48 above is the layout's left and right margins, 24 each, which leaves 352 pixels for
    // the text. Change the margins or the fixed width and that sum must follow. The constraint
    // then stops the dialog from becoming smaller than its content needs.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    adjustSize();
}

// The answer is stored first because accept() ends the dialog, and whoever waits for that end
// reads choice().
void LaunchAtLoginPromptDialog::_choose(LaunchAtLoginChoice choice) {
    m_choice = choice;
    accept();
}

// The reader ignores the result code: a rejected dialog has an empty choice, which already says
// that no answer was given.
QCoro::Task<std::optional<LaunchAtLoginChoice>> showLaunchAtLoginPromptDialog(QWidget* parent) {
    // Shown without Qt's modality so that the click outside reaches the closer.
    return runDialog(new LaunchAtLoginPromptDialog(parent), DialogShow::showRaised,
                     [](LaunchAtLoginPromptDialog& ended, int) { return ended.choice(); });
}
