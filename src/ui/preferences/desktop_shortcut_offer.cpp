/*
 * Offers to write the palette hotkey into the desktop's keyboard shortcuts and shows whether the
 * entry there is current. It starts hidden and busy; check() reveals it only if the store is
 * available, and refreshFound() then reads the entry. Adding and removing first write through the
 * store and then read the entry back, so m_found follows what the desktop holds and not what was
 * requested. showState() derives the texts and buttons from m_found, m_lastError, m_busy and the
 * settings, and also runs when the settings change.
 */
#include "ui/preferences/desktop_shortcut_offer.h"

#include "state/app_settings_notifier.h"
#include "ui/preferences/preferences_style.h"
#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

DesktopShortcutOffer::DesktopShortcutOffer(std::unique_ptr<DesktopShortcutStore> store, AppSettingsNotifier& settings,
                                           QString paletteCommand, QWidget* parent)
    : QWidget(parent), m_store(std::move(store)), m_settings(settings), m_command(std::move(paletteCommand)) {
    setObjectName(QStringLiteral("desktopShortcutOffer"));
    // An explicit hide also holds when the parent is shown later, so nothing appears before
    // check() has its answer.
    setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(6);

    auto* title = new QLabel(tr("GNOME keyboard shortcut"), this);
    title->setProperty("settingTitle", true);
    title->setFont(AppTheme::font(TextStyle::bodyLarge));
    layout->addWidget(title);
    layout->addWidget(preferences_ui::subduedText(
        tr("GNOME can run the palette command itself when you press the palette hotkey — the way to use it on "
           "GNOME under Wayland. This adds one entry to GNOME's custom shortcuts (Settings › Keyboard › Custom "
           "Shortcuts) and leaves your other shortcuts as they are. The entry it writes:"),
        this));

    m_values = new QLabel(this);
    m_values->setObjectName(QStringLiteral("desktopShortcutValues"));
    m_values->setFont(AppTheme::monospaceFont(13));
    m_values->setTextFormat(Qt::PlainText);
    m_values->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_values->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(m_values);

    m_status = preferences_ui::subduedText(QString(), this);
    m_status->setObjectName(QStringLiteral("desktopShortcutStatus"));
    layout->addWidget(m_status);
    m_error = preferences_ui::errorText(this);
    m_error->setObjectName(QStringLiteral("desktopShortcutError"));
    layout->addWidget(m_error);

    m_add = preferences_ui::outlinedButton(AppIcon::plus, tr("Add to GNOME shortcuts"), this);
    m_add->setObjectName(QStringLiteral("addDesktopShortcut"));
    m_remove = preferences_ui::textButton(tr("Remove from GNOME shortcuts"), this);
    m_remove->setObjectName(QStringLiteral("removeDesktopShortcut"));
    m_remove->setAccessibleName(m_remove->text());
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, [this] { addToDesktop(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { removeFromDesktop(); });
    connect(&m_settings, &StateNotifierBase::changed, this, &DesktopShortcutOffer::showState);
    // setBusy() calls showState(), which fills the labels and buttons, so both calls must come
    // after these are built.
    setBusy(true);
    check();
}

// Gives the entry for the stored hotkey, or for the default chord if none is stored. Empty when
// the store cannot turn the chord into a binding.
std::optional<DesktopShortcut> DesktopShortcutOffer::plannedShortcut() const {
    const std::optional<HotkeyChord>& stored = m_settings.value().hotkey;
    const Result<QString> binding = m_store->bindingFor(stored ? *stored : HotkeyChord::defaultChord());
    if (!binding)
        return std::nullopt;
    return DesktopShortcut{QString::fromUtf8(kShortcutName), m_command, binding.value()};
}

QCoro::Task<> DesktopShortcutOffer::check() {
    QPointer<DesktopShortcutOffer> self(this);
    QCoro::Task<bool> asking = m_store->available();
    const bool available = co_await std::move(asking);
    if (!self)
        co_return;
    if (!available) {
        // The widget stays hidden, but settled() is still emitted, so a listener learns that the
        // check is over.
        setBusy(false);
        Q_EMIT settled();
        co_return;
    }
    setVisible(true);
    QCoro::Task<> reading = refreshFound(QString());
    co_await std::move(reading);
}

// Reads the entry the desktop holds and shows the state; `errorBefore` is the
// message of a write that failed just before, kept unless reading fails too.
QCoro::Task<> DesktopShortcutOffer::refreshFound(QString errorBefore) {
    QPointer<DesktopShortcutOffer> self(this);
    QCoro::Task<Result<std::optional<DesktopShortcut>>> finding = m_store->findOurs();
    const Result<std::optional<DesktopShortcut>> found = co_await std::move(finding);
    if (!self)
        co_return;
    // A successful read replaces m_found, even with none, while a failed one keeps the last known
    // entry.
    if (found) {
        m_found = found.value();
        m_lastError = errorBefore;
    } else {
        // A failed write outranks a failed read: a "Could not add the shortcut: " message in
        // `errorBefore` stays, and the read error shows only when `errorBefore` is empty.
        m_lastError = errorBefore.isEmpty() ? found.error() : errorBefore;
    }
    // Comes after m_found and m_lastError are set, because it redraws from them.
    setBusy(false);
    Q_EMIT settled();
}

QCoro::Task<> DesktopShortcutOffer::addToDesktop() {
    // Fixed before the wait. If the hotkey changes during the write, the old plan is still
    // written, and showState() then finds that it differs from the new one and offers an update.
    const std::optional<DesktopShortcut> planned = plannedShortcut();
    if (m_busy || !planned)
        co_return;
    QPointer<DesktopShortcutOffer> self(this);
    setBusy(true);
    QCoro::Task<Result<std::monostate>> adding = m_store->add(*planned);
    const Result<std::monostate> added = co_await std::move(adding);
    if (!self)
        co_return;
    QCoro::Task<> reading = refreshFound(added ? QString() : tr("Could not add the shortcut: ") + added.error());
    co_await std::move(reading);
}

QCoro::Task<> DesktopShortcutOffer::removeFromDesktop() {
    // No planned shortcut is needed here, so an entry can be removed even when the present hotkey
    // has no binding.
    if (m_busy)
        co_return;
    QPointer<DesktopShortcutOffer> self(this);
    setBusy(true);
    QCoro::Task<Result<std::monostate>> removing = m_store->remove();
    const Result<std::monostate> removed = co_await std::move(removing);
    if (!self)
        co_return;
    QCoro::Task<> reading = refreshFound(removed ? QString() : tr("Could not remove the shortcut: ") + removed.error());
    co_await std::move(reading);
}

void DesktopShortcutOffer::setBusy(bool busy) {
    m_busy = busy;
    showState();
}

void DesktopShortcutOffer::showState() {
    const std::optional<HotkeyChord>& stored = m_settings.value().hotkey;
    // Asked here as well for its error text. plannedShortcut() puts the same question, so
    // `binding` holds an error just when `planned` is empty.
    const Result<QString> binding = m_store->bindingFor(stored ? *stored : HotkeyChord::defaultChord());
    const std::optional<DesktopShortcut> planned = plannedShortcut();
    const DesktopShortcut shown = planned.value_or(DesktopShortcut{QString::fromUtf8(kShortcutName), m_command, {}});
    // One arg() call fills the three places at once, so a "%2" inside the command is left as it
    // is.
    m_values->setText(tr("Name:     %1\nCommand:  %2\nShortcut: %3")
                          .arg(shown.name, shown.command, planned ? shown.binding : tr("(none)")));
    m_values->setAccessibleName(m_values->text());

    QString status;
    // An entry equal to the plan is current. Any other entry, also when nothing can be planned,
    // gets the second text, and without an entry the status is empty and hidden.
    if (m_found && planned && *m_found == *planned)
        status = tr("Added: GNOME runs the palette command when you press the palette hotkey.");
    else if (m_found)
        status = tr("GNOME holds an older entry of ours (%1 runs %2). Update it to the values above, or remove it.")
                     .arg(m_found->binding, m_found->command);
    m_status->setText(status);
    m_status->setAccessibleName(status);
    m_status->setVisible(!status.isEmpty());

    // An unusable hotkey covers the last error without clearing it, so that error can show again
    // once the hotkey fits.
    QString error = m_lastError;
    if (!planned)
        error = tr("The palette hotkey cannot be a GNOME shortcut (%1); change it above first.").arg(binding.error());
    preferences_ui::setErrorText(m_error, error);

    // After the hotkey changes, an entry added for the old one is no longer equal to the plan:
    // "Update GNOME shortcut" appears and the remove button stays. Without a plan the add button
    // shows but is disabled.
    const bool current = m_found && planned && *m_found == *planned;
    m_add->setText(m_found ? tr("Update GNOME shortcut") : tr("Add to GNOME shortcuts"));
    m_add->setAccessibleName(m_add->text());
    m_add->setVisible(!current);
    m_add->setEnabled(!m_busy && planned.has_value());
    m_remove->setVisible(m_found.has_value());
    m_remove->setEnabled(!m_busy);
}
