/*
 * Keeps a small card in step with a three-valued accessibility status: unknown, granted or denied.
 * The constructor builds the widgets once, and _sync() then rewrites icon, title, text and button
 * from the notifier's current value, both at the start and on its changed signal. A click on the
 * button runs _grant(), which awaits the caller's opener and then asks the notifier to refresh; a
 * resulting change comes back through _sync(). The notifier is held by reference and must outlive
 * the card.
 */
#include "ui/dialogs/accessibility_permission_card.h"

#include "desktop/accessibility_status_notifier.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

AccessibilityPermissionCard::AccessibilityPermissionCard(AccessibilityStatusNotifier& status,
                                                         std::function<QCoro::Task<>()> openSettings, QWidget* parent)
    : QFrame(parent), m_status(status), m_openSettings(std::move(openSettings)) {
    setObjectName(QStringLiteral("accessibilityPermissionCard"));
    setProperty("card", true);
    m_icon = new QLabel(this);
    // The fixed size keeps the icon's column 22 pixels wide even while no icon is set, so the text
    // does not shift between states.
    m_icon->setFixedSize(22, 22);
    m_title = new QLabel(tr("Accessibility access needed"), this);
    QFont bold = AppTheme::font(TextStyle::titleSmall);
    m_title->setFont(bold);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("accessibilityCardText"));
    m_text->setWordWrap(true);
    m_grant = new QPushButton(tr("Grant access"), this);
    m_grant->setObjectName(QStringLiteral("accessibilityGrant"));
    m_grant->setAccessibleName(tr("Grant access"));
    m_grant->setProperty("filled", true);
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addWidget(m_grant, 0, Qt::AlignLeft);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addLayout(column, 1);
    connect(m_grant, &QPushButton::clicked, this, [this] { _grant(); });
    connect(&m_status, &AccessibilityStatusNotifier::changed, this, &AccessibilityPermissionCard::_sync);
    _sync();
}

// Reads the notifier rather than the widgets, with the same three-way split as _sync(). An empty
// optional gives "checking", which must not be mistaken for a stored false, "needed".
QString AccessibilityPermissionCard::shownState() const {
    const std::optional<bool>& value = m_status.value();
    if (!value)
        return QStringLiteral("checking");
    return *value ? QStringLiteral("granted") : QStringLiteral("needed");
}

// Each branch sets the icon, both visibilities and the text, so the states may follow one another
// in any order with nothing left over from the last one.
void AccessibilityPermissionCard::_sync() {
    const ColorScheme theme = themeScheme(palette());
    const std::optional<bool>& value = m_status.value();
    if (!value) {
        m_icon->clear();
        m_title->hide();
        m_grant->hide();
        m_text->setText(tr("Checking accessibility access…"));
    } else if (*value) {
        m_icon->setPixmap(appIcon(AppIcon::check, themeAppColors(palette()).success, 22).pixmap(22, 22));
        m_title->hide();
        m_grant->hide();
        m_text->setText(tr("Accessibility access granted — the hotkey is ready to use."));
    } else {
        m_icon->setPixmap(appIcon(AppIcon::lock, theme.color(SchemeRole::error), 22).pixmap(22, 22));
        m_title->show();
        m_grant->show();
        m_text->setText(tr("Lets the hotkey copy your selection and paste results back. Opens System Settings — "
                           "switch on Tandry Text, then return."));
    }
    setAccessibleName(m_title->isVisible() ? m_title->text() : m_text->text());
}

QCoro::Task<> AccessibilityPermissionCard::_grant() {
    QPointer<AccessibilityPermissionCard> self(this);
    // Taken before the wait, because the card may be destroyed during it and m_status could then
    // no longer be reached through this.
    AccessibilityStatusNotifier& status = m_status;
    if (m_openSettings) {
        // A copy in the coroutine's own frame: the callable has to stay alive while its task runs,
        // even if the card and its member are gone.
        const std::function<QCoro::Task<>()> open = m_openSettings;
        co_await open();
    }
    // The holder outlives the card; a refresh is wanted even if the card closed meanwhile.
    status.refresh();
    Q_UNUSED(self);
}

void AccessibilityPermissionCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Icons and painted pieces are pictures in the colours of one look.
    if (event->type() == QEvent::PaletteChange)
        _sync();
}
