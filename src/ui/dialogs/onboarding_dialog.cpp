/*
 * Builds the welcome dialog: a fixed header and button row around a scrolling middle part with the
 * hotkey panel and four feature points. Two parts change later. _syncHotkey() rebuilds the key
 * caps when the settings report a different hotkey, and _applyTheme() repaints the icons when the
 * palette changes. The constructor ends with _syncHotkey(), which goes on to _applyTheme(), so the
 * widgets and the icon list must exist by then. showOnboardingDialog() runs the dialog to its end.
 */
#include "ui/dialogs/onboarding_dialog.h"

#include "core/models/app_settings.h"
#include "state/app_settings_notifier.h"
#include "ui/dialogs/dialog_end.h"
#include "ui/dialogs/outside_click_closer.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QCoroSignal>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Text with one semi-bold part, as rich text (every part escaped).
QString withStrongPart(const QString& before, const QString& strong, const QString& after) {
    // The section name never breaks across lines.
    QString name = strong.toHtmlEscaped();
    // Done after the escaping, which would otherwise turn the entity's ampersand into visible
    // text. "Settings › Hotkeys" becomes "Settings&nbsp;›&nbsp;Hotkeys".
    name.replace(u' ', QStringLiteral("&nbsp;"));
    return before.toHtmlEscaped() + QStringLiteral("<span style=\"font-weight:600\">") + name +
           QStringLiteral("</span>") + after.toHtmlEscaped();
}

// Expects `html` to be escaped already. `plain` is the same sentence without markup, given as the
// accessible name so that assistive tools do not get the tags.
QLabel* richLabel(const QString& html, QWidget* parent, const QString& plain) {
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAccessibleName(plain);
    return label;
}

} // namespace

OnboardingDialog::OnboardingDialog(AppSettingsNotifier& settings, std::function<void()> openDocumentation,
                                   QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("onboardingDialog"));
    setWindowTitle(tr("Welcome to Tandry Text"));
    setAccessibleName(tr("Welcome to Tandry Text"));
    // Opens at 560 by 620 and can be enlarged by 40 pixels at most in each direction; longer
    // content scrolls.
    setMaximumSize(600, 660);
    resize(560, 620);

    auto* title = new QLabel(tr("Welcome to Tandry Text"), this);
    title->setFont(AppTheme::font(TextStyle::titleMedium));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("onboardingClose"));
    m_close->setToolTip(tr("Close"));
    m_close->setAccessibleName(tr("Close"));
    m_close->setAutoRaise(true);
    auto* header = new QHBoxLayout();
    header->addWidget(title, 1);
    header->addWidget(m_close);

    // Needs no parent here: the scroll area takes ownership in setWidget() below.
    auto* middle = new QWidget();
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 4, 0);
    middleLayout->setSpacing(14);

    // The hotkey panel.
    m_hotkeyPanel = new QFrame(middle);
    m_hotkeyPanel->setObjectName(QStringLiteral("onboardingHotkeyPanel"));
    m_hotkeyPanel->setProperty("card", true);
    auto* panelLayout = new QVBoxLayout(m_hotkeyPanel);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->setSpacing(10);
    m_caps = new QHBoxLayout();
    m_caps->setSpacing(6);
    panelLayout->addLayout(m_caps);
    // Joined from the same three translated pieces as the rich text below. A change to one of them
    // has to be made in both places, or the spoken and the visible sentence differ.
    const QString hotkeyPlain =
        tr("Your hotkey — select text anywhere, then press it. Change it in ") + tr("Settings › Hotkeys") + tr(".");
    auto* hotkeyText = richLabel(withStrongPart(tr("Your hotkey — select text anywhere, then press it. Change it in "),
                                                tr("Settings › Hotkeys"), tr(".")),
                                 m_hotkeyPanel, hotkeyPlain);
    hotkeyText->setAlignment(Qt::AlignHCenter);
    panelLayout->addWidget(hotkeyText);
    middleLayout->addWidget(m_hotkeyPanel);

    // Adds one row, icon on the left and text on the right, to the middle part. `html` must be
    // escaped by the caller and `plain` must say the same. An empty `boldTitle` leaves out the
    // heading, as the last two points do.
    const auto addPoint = [&](AppIcon icon, const QString& boldTitle, const QString& html, const QString& plain) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        auto* iconLabel = new QLabel(middle);
        iconLabel->setFixedSize(22, 22);
        // The label gets no picture yet; _applyTheme() paints what is listed here, now and after
        // each palette change.
        m_icons.append({iconLabel, icon});
        row->addWidget(iconLabel, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        if (!boldTitle.isEmpty()) {
            auto* heading = new QLabel(boldTitle, middle);
            QFont font = AppTheme::font(TextStyle::bodyLarge);
            font.setBold(true);
            heading->setFont(font);
            column->addWidget(heading);
        }
        auto* text = richLabel(html, middle, plain);
        text->setFont(AppTheme::font(TextStyle::bodySmall));
        column->addWidget(text);
        row->addLayout(column, 1);
        middleLayout->addLayout(row);
    };
    addPoint(AppIcon::bolt, tr("Instant transforms"),
             tr("Case, formatting, JSON, encoding and more — offline, instant, no API key.").toHtmlEscaped(),
             tr("Case, formatting, JSON, encoding and more — offline, instant, no API key."));
    addPoint(AppIcon::sparkle, tr("AI transforms"),
             withStrongPart(tr("Rewrite, summarize, translate — bring your own API key (optional) in "),
                            tr("Settings › AI Models"), tr(".")),
             tr("Rewrite, summarize, translate — bring your own API key (optional) in ") + tr("Settings › AI Models") +
                 tr("."));
    addPoint(
        AppIcon::lightbulb, QString(),
        withStrongPart(tr("Add custom transforms or translation languages in "), tr("Settings › Transforms"), tr(".")),
        tr("Add custom transforms or translation languages in ") + tr("Settings › Transforms") + tr("."));
    addPoint(AppIcon::move, QString(),
             withStrongPart(tr("Palette covering your text? Move it to an edge or corner in "),
                            tr("Settings › General"), tr(".")),
             tr("Palette covering your text? Move it to an edge or corner in ") + tr("Settings › General") + tr("."));
    middleLayout->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(middle);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(tr("Getting started"));
    // The middle part scrolls on the dialog's own background.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which switches the widget's background filling on.
    middle->setAutoFillBackground(false);
    scroll->setObjectName(QStringLiteral("onboardingScroll"));
    // Nothing is cut off by this in normal use: the middle part is resized with the viewport and
    // its labels wrap to that width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    m_documentation = new QPushButton(tr("Documentation"), this);
    m_documentation->setObjectName(QStringLiteral("onboardingDocumentation"));
    m_documentation->setAccessibleName(tr("Documentation"));
    m_documentation->setAutoDefault(false);
    m_getStarted = new QPushButton(tr("Get started"), this);
    m_getStarted->setObjectName(QStringLiteral("onboardingGetStarted"));
    m_getStarted->setAccessibleName(tr("Get started"));
    m_getStarted->setProperty("filled", true);
    m_getStarted->setDefault(true);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(m_documentation);
    bottom->addStretch(1);
    bottom->addWidget(m_getStarted);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 16);
    layout->setSpacing(12);
    layout->addLayout(header);
    // The stretch gives spare height to the scrolling part, so the header and the buttons stay in
    // place.
    layout->addWidget(scroll, 1);
    layout->addWidget(divider);
    layout->addLayout(bottom);

    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_getStarted, &QPushButton::clicked, this, &QDialog::accept);
    // The callback is copied into the connection, and an empty one makes the button do nothing.
    // The dialog stays open after the click.
    connect(m_documentation, &QPushButton::clicked, this, [openDocumentation] {
        if (openDocumentation)
            openDocumentation();
    });
    // The signal may report a change to some other setting; _syncHotkey() sorts that out by
    // comparing the caps.
    connect(&m_settings, &AppSettingsNotifier::changed, this, &OnboardingDialog::_syncHotkey);
    new OutsideClickCloser(this);
    _syncHotkey();
}

// Gives the list remembered by _syncHotkey(), not the labels' texts.
QStringList OnboardingDialog::keyCaps() const {
    return m_capTexts;
}

// Uses the stored chord, or the default one when none is stored, and cuts its display name at the
// plus signs: "Ctrl+Shift+Comma" gives three caps. Empty parts are skipped, so no blank cap
// appears.
void OnboardingDialog::_syncHotkey() {
    const std::optional<HotkeyChord>& stored = m_settings.value().hotkey;
    const HotkeyChord chord = stored ? *stored : HotkeyChord::defaultChord();
    const QStringList caps = chord.displayName().split(u'+', Qt::SkipEmptyParts);
    // Avoids rebuilding the labels when the caps are the same. On the first call the remembered
    // list is still empty, so a chord with at least one part gets past this check and the icons
    // receive their first painting.
    if (caps == m_capTexts)
        return;
    m_capTexts = caps;
    // takeAt() hands over the item but does not delete the widget it holds, so both are deleted
    // here. The stretches have no widget, and deleting the null pointer does nothing.
    while (QLayoutItem* item = m_caps->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One stretch before and one after the caps keep them centred in the panel.
    m_caps->addStretch(1);
    for (const QString& cap : caps) {
        auto* label = new QLabel(cap, m_hotkeyPanel);
        label->setObjectName(QStringLiteral("onboardingKeyCap"));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(40);
        label->setFont(AppTheme::font(TextStyle::titleSmall));
        m_caps->addWidget(label);
    }
    m_caps->addStretch(1);
    // The separate labels read as one phrase this way, for example "Your hotkey: Ctrl + Shift +
    // Comma".
    m_hotkeyPanel->setAccessibleName(tr("Your hotkey: %1").arg(caps.join(QStringLiteral(" + "))));
    _applyTheme();
}

// Makes the pictures anew from the current palette, since a finished pixmap keeps its old colours.
// It touches the close and documentation buttons and the icons collected by addPoint.
void OnboardingDialog::_applyTheme() {
    const ColorScheme theme = themeScheme(palette());
    m_close->setIcon(appIcon(AppIcon::close, theme.color(SchemeRole::onSurfaceVariant)));
    m_documentation->setIcon(appIcon(AppIcon::book, theme.color(SchemeRole::primary)));
    for (const auto& [label, icon] : std::as_const(m_icons)) {
        const QColor color = theme.color(SchemeRole::primary);
        label->setPixmap(appIcon(icon, color, 22).pixmap(22, 22));
    }
}

// The result code is dropped: "Get started", the close button and a click outside all look the
// same to the caller.
QCoro::Task<> showOnboardingDialog(QWidget* parent, AppSettingsNotifier& settings,
                                   std::function<void()> openDocumentation) {
    // Not modal in Qt's sense: a modal dialog's parent never sees the click
    // outside that closes it. The closer swallows such clicks instead.
    QCoro::Task<std::optional<int>> running =
        runDialog(new OnboardingDialog(settings, std::move(openDocumentation), parent), DialogShow::showRaised);
    co_await std::move(running);
}

void OnboardingDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _applyTheme();
}
