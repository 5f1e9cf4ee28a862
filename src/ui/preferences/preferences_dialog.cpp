/*
 * Builds a fixed-size window that pairs a list of sections with a stack of lazily made pages, and
 * holds back input to the window behind it. A row change, a selection change or a caller's request
 * ends in selectCategory, which compares the key with m_category, so repeated requests stop there.
 * It then gets the page from _pageFor, updates the header and the list, and emits sectionShown.
 * The list rows keep the order of m_sectionInfo, which the icon code relies on.
 * showPreferencesDialog ties the parts together: it creates the dialog, attaches the barrier,
 * starts the dialog and waits for its end.
 */
#include "ui/preferences/preferences_dialog.h"

#include "ui/dialogs/dialog_end.h"

#include "ui/preferences/preferences_style.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"
#include "ui/widgets/app_icons.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

PreferencesDialog::PreferencesDialog(QList<PreferencesSection> sections, const QString& initial,
                                     PreferencesPageFactory pages, QWidget* parent)
    : QDialog(parent), m_sectionInfo(std::move(sections)), m_factory(std::move(pages)) {
    setObjectName(QStringLiteral("preferencesDialog"));
    setWindowTitle(tr("Settings"));
    setAccessibleName(tr("Settings"));
    setFixedSize(kWidth, kHeight);

    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("preferencesSidebar"));
    sidebar->setAttribute(Qt::WA_StyledBackground, true);
    sidebar->setFixedWidth(kSidebarWidth);
    auto* title = new QLabel(tr("Settings"), sidebar);
    title->setObjectName(QStringLiteral("preferencesTitle"));
    m_sections = new QListWidget(sidebar);
    m_sections->setObjectName(QStringLiteral("preferencesSections"));
    m_sections->setAccessibleName(tr("Sections"));
    m_sections->setIconSize(QSize(18, 18));
    m_sections->setFrameShape(QFrame::NoFrame);
    m_sections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const PreferencesSection& section : std::as_const(m_sectionInfo)) {
        // Giving the list as parent also appends the item, so row numbers match the indexes in
        // m_sectionInfo. The key travels with the row as user data, so the handlers below need no
        // lookup by title.
        auto* item = new QListWidgetItem(section.title, m_sections);
        item->setData(Qt::UserRole, section.key);
        item->setData(Qt::AccessibleTextRole, section.title);
    }
    auto* sideLayout = new QVBoxLayout(sidebar);
    sideLayout->setContentsMargins(12, 18, 12, 12);
    sideLayout->setSpacing(12);
    sideLayout->addWidget(title);
    sideLayout->addWidget(m_sections, 1);

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("preferencesHeader"));
    m_close = preferences_ui::iconButton(AppIcon::close, tr("Close"), this);
    m_close->setObjectName(QStringLiteral("preferencesClose"));
    auto* headerRow = new QHBoxLayout();
    headerRow->setContentsMargins(24, 14, 14, 10);
    headerRow->addWidget(m_header, 1);
    headerRow->addWidget(m_close);

    m_stack = new QStackedWidget(this);
    auto* right = new QVBoxLayout();
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addLayout(headerRow);
    right->addWidget(preferences_ui::divider(this));
    right->addWidget(m_stack, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebar);
    layout->addLayout(right, 1);

    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    // Connected after the list is filled, so adding rows cannot select a page. The row is -1 when
    // no item is current, and the page showing then stays. A click usually fires this and the
    // selection handler below; the second call finds the key already in m_category and returns.
    connect(m_sections, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            selectCategory(m_sections->item(row)->data(Qt::UserRole).toString());
    });
    // Assistive technologies select a row without making it current (the
    // "Toggle" action); the page follows the selection as well.
    connect(m_sections, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_sections->selectedItems();
        if (!selected.isEmpty())
            selectCategory(selected.first()->data(Qt::UserRole).toString());
    });
    // The rows were added without icons, so this first call draws them. It needs the filled list
    // and the finished close button.
    _syncIcons();
    // An unknown initial key falls back to the first section; with no sections at all the stack
    // stays empty and category() is an empty string. The sectionShown signal for this first page
    // is emitted inside the constructor, before the caller holds the window, so callers read
    // category() instead.
    if (!m_sectionInfo.isEmpty())
        selectCategory(_section(initial) ? initial : m_sectionInfo.first().key);
}

// The pointer refers into m_sectionInfo and holds only while that list is left unchanged. With
// duplicate keys the first section wins.
const PreferencesSection* PreferencesDialog::_section(const QString& key) const {
    for (const PreferencesSection& section : m_sectionInfo) {
        if (section.key == key)
            return &section;
    }
    return nullptr;
}

void PreferencesDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The icons are pictures in the colours of the look they were drawn for.
    if (event->type() == QEvent::PaletteChange)
        _syncIcons();
}

void PreferencesDialog::_syncIcons() {
    // Colours are read afresh from the current palette on each call; a stored colour would outlive
    // a theme switch.
    const QColor iconColor = themeRoleColor(palette(), SchemeRole::onSurfaceVariant);
    // The row doubles as the index into m_sectionInfo, so sorting or filtering the list alone
    // would put icons on the wrong sections.
    for (int row = 0; row < m_sections->count(); ++row)
        m_sections->item(row)->setIcon(appIcon(m_sectionInfo.at(row).icon, iconColor));
    preferences_ui::refreshIcons(this);
}

// Returns the cached scroll area for the key, or makes the page, wraps it and adds it to the
// stack. The area is cached even when the factory gives no page, so the factory is asked once per
// key.
QWidget* PreferencesDialog::_pageFor(const PreferencesSection& section) {
    if (QScrollArea* area = m_areas.value(section.key))
        return area;
    auto* area = new QScrollArea(m_stack);
    area->setObjectName(QStringLiteral("preferencesContent"));
    area->setAccessibleName(section.title);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* page = m_factory ? m_factory(section.key, area) : nullptr;
    if (page) {
        page->setAccessibleName(section.title);
        area->setWidget(page);
        // The page now sits inside the window, so its button icons are redrawn in the palette it
        // has there.
        preferences_ui::refreshIcons(page);
    } else {
        area->setWidget(new QWidget(area)); // nothing to show for this section
    }
    // A null page is stored too; page() therefore returns null both for a section not yet shown
    // and for one without a page.
    m_pages.insert(section.key, page);
    m_areas.insert(section.key, area);
    m_stack->addWidget(area);
    return area;
}

void PreferencesDialog::selectCategory(const QString& key) {
    const PreferencesSection* section = _section(key);
    if (!section || m_category == key)
        return;
    // Set before the page is made and the list is touched, so a nested call for the same key
    // returns at the guard above.
    m_category = key;
    m_stack->setCurrentWidget(_pageFor(*section));
    m_header->setText(section->title);
    m_header->setAccessibleName(section->title);
    for (int row = 0; row < m_sections->count(); ++row) {
        QListWidgetItem* item = m_sections->item(row);
        const bool selected = item->data(Qt::UserRole).toString() == key;
        QFont font = m_sections->font();
        // Weights are set on every row, which also takes the bold off the section left behind.
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        item->setFont(font);
        // When the request came from code rather than from the list, the highlighted row has to
        // catch up. The list's signals are blocked meanwhile, so its handlers do not run in the
        // middle of this update.
        if (selected && m_sections->currentRow() != row) {
            const QSignalBlocker block(m_sections);
            m_sections->setCurrentRow(row);
        }
    }
    Q_EMIT sectionShown(key);
}

bool PreferencesDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        // Set before emitting, so a paint caused by a listener cannot emit the signal twice. The
        // base class has handled the paint event by then.
        m_painted = true;
        Q_EMIT firstPainted();
    }
    return handled;
}

PreferencesBarrier::PreferencesBarrier(QDialog* dialog, QWidget* behind)
    : QObject(dialog), m_dialog(dialog), m_behind(behind ? behind->window() : nullptr) {
    // Input goes to the widget under the pointer or with the focus, so the
    // whole application is watched for events aimed into that window.
    if (m_behind)
        qApp->installEventFilter(this);
}

PreferencesBarrier::~PreferencesBarrier() {
    // The application object may already be gone when the barrier is destroyed during shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool PreferencesBarrier::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets whose top-level window is the one behind are held back. The dialog itself and
    // dialogs opened from its pages are windows of their own, so their events pass. Nothing is
    // held back once the dialog is hidden.
    if (!widget || !m_behind || widget->window() != m_behind || !m_dialog || !m_dialog->isVisible())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A click outside the window closes it, and goes no further.
        m_dialog->reject();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return true; // the window behind takes no input meanwhile
    // Painting, resizing and timers still get through, so the window behind keeps drawing itself.
    default:
        return QObject::eventFilter(watched, event);
    }
}

QCoro::Task<void> showPreferencesDialog(QWidget* parent, QList<PreferencesSection> sections, QString initial,
                                        PreferencesPageFactory pages,
                                        std::function<void(PreferencesDialog*)> onOpened) {
    // Held through a QPointer because the dialog can be destroyed, for instance with its parent,
    // while this coroutine is under way.
    QPointer<PreferencesDialog> dialog = new PreferencesDialog(std::move(sections), initial, std::move(pages), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Modal towards the window it opens over, but through a barrier of our
    // own rather than the toolkit's blocking, which would swallow the click
    // outside that closes it. Dialogs opened from the pages are modal as usual.
    dialog->setWindowModality(Qt::NonModal);
    // The dialog owns the barrier, so the application-wide filter lasts no longer than the dialog.
    new PreferencesBarrier(dialog.data(), parent);
    // A QCoro task starts running when it is called, not when it is awaited. Keeping it in a
    // variable leaves room to call onOpened between the start and the wait for the end.
    QCoro::Task<std::optional<int>> running = runDialog(dialog.data(), DialogShow::showRaised);
    if (onOpened && dialog)
        onOpened(dialog.data());
    co_await std::move(running);
}
