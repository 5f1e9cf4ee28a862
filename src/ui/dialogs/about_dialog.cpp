/*
 * Builds the About window and shows it as an awaitable dialog. The constructor creates the
 * widgets, stacks them in one centred column and wires the buttons; the two link buttons call
 * functions supplied by the caller, so the dialog itself opens nothing. The version line can be
 * set again later through setVersion().
 */
#include "ui/dialogs/about_dialog.h"

#include "ui/dialogs/dialog_end.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(std::optional<QString> version, Links links, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("About Tandry Text"));
    setAccessibleName(tr("About Tandry Text"));
    setMinimumWidth(340);

    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/assets/tray_icon.png")).pixmap(64, 64));
    // The label holds only a picture, so this name is what a screen reader can announce.
    icon->setAccessibleName(tr("Tandry Text icon"));
    auto* title = new QLabel(tr("Tandry Text"), this);
    title->setFont(AppTheme::font(TextStyle::titleMedium));
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    setTextTone(m_version, TextTone::secondary);
    auto* notice = new QLabel(tr("© 2026 Korvane Software. All rights reserved.\n"
                                 "Tandry Text is a trademark of Korvane Software."),
                              this);
    notice->setObjectName(QStringLiteral("aboutNotice"));
    notice->setAlignment(Qt::AlignHCenter);
    setTextTone(notice, TextTone::secondary);
    notice->setFont(AppTheme::font(TextStyle::bodySmall));

    // The icon colours come from the palette as it is during construction; both link buttons use
    // this one scheme.
    const ColorScheme look = themeScheme(palette());
    m_documentation =
        new QPushButton(appIcon(AppIcon::book, look.color(SchemeRole::primary)), tr("Documentation"), this);
    m_documentation->setObjectName(QStringLiteral("aboutDocumentation"));
    m_documentation->setAccessibleName(tr("Documentation"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // take over the Enter key from Close. The website button is set the same way.
    m_documentation->setAutoDefault(false);
    m_website = new QPushButton(appIcon(AppIcon::globe, look.color(SchemeRole::primary)), tr("Website"), this);
    m_website->setObjectName(QStringLiteral("aboutWebsite"));
    m_website->setAccessibleName(tr("Website"));
    m_website->setAutoDefault(false);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("aboutClose"));
    m_close->setAccessibleName(tr("Close"));
    // Makes Enter close the dialog while no auto-default button has the focus.
    m_close->setDefault(true);
    // The trailing underscore keeps this layout apart from the `links` parameter, which is still
    // needed for the connections below. The stretches on both sides keep the buttons centred.
    auto* links_ = new QHBoxLayout();
    links_->addStretch(1);
    links_->addWidget(m_documentation);
    links_->addWidget(m_website);
    links_->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 18);
    layout->setSpacing(8);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(m_version, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(notice, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addLayout(links_);
    layout->addWidget(m_close, 0, Qt::AlignHCenter);

    // The lambda keeps its own copy of the function, since `links` is gone once the constructor
    // returns. An empty function makes the click do nothing; calling it unchecked would throw
    // std::bad_function_call if it is a std::function.
    connect(m_documentation, &QPushButton::clicked, this, [open = links.openDocumentation] {
        if (open)
            open();
    });
    connect(m_website, &QPushButton::clicked, this, [open = links.openWebsite] {
        if (open)
            open();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // Needs m_version, so it can run only after the label has been created.
    setVersion(version);
}

// "1.2" is shown as "v1.2". With no version, or an empty one, the line shows the maker's name
// instead of a bare "v".
void AboutDialog::setVersion(const std::optional<QString>& version) {
    m_version->setText(version && !version->isEmpty() ? QStringLiteral("v") + *version : tr("Korvane Software"));
}

// Finishes when the dialog's own task does. The optional result code is dropped, because the
// dialog offers no choice that a caller would have to act on.
QCoro::Task<> showAboutAppDialog(QWidget* parent, std::optional<QString> version, AboutDialog::Links links) {
    QCoro::Task<std::optional<int>> running =
        runDialog(new AboutDialog(std::move(version), std::move(links), parent), DialogShow::open);
    co_await std::move(running);
}
