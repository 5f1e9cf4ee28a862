#pragma once

#include "platform/desktop_shortcut_store.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class AppSettingsNotifier;
class QLabel;
class QPushButton;

// The offer to bind the palette command in the desktop's own keyboard
// shortcut settings, for desktops where the program cannot register its
// hotkey itself. Stays hidden unless the store is available; then it shows
// exactly the entry it would write (name, command and the palette hotkey in
// the desktop's notation) and writes it only when the user clicks "Add".
// Once the entry is there it offers to remove it again.
class DesktopShortcutOffer final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kShortcutName = "Tandry Text palette";

    // `paletteCommand` is the command line the entry runs.
    DesktopShortcutOffer(std::unique_ptr<DesktopShortcutStore> store, AppSettingsNotifier& settings,
                         QString paletteCommand, QWidget* parent = nullptr);

    // The entry an "Add" click writes, none when the palette hotkey cannot be
    // expressed in the desktop's notation.
    std::optional<DesktopShortcut> plannedShortcut() const;
    // The entry the desktop holds now, as last read.
    const std::optional<DesktopShortcut>& foundShortcut() const { return m_found; }
    // True from construction until the store answered, and while a write runs.
    bool isBusy() const { return m_busy; }

    QLabel* plannedValues() const { return m_values; }
    QLabel* statusText() const { return m_status; }
    QLabel* errorText() const { return m_error; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }

    // What the buttons run.
    QCoro::Task<> addToDesktop();
    QCoro::Task<> removeFromDesktop();

Q_SIGNALS:
    // The offer finished checking the store or writing to it.
    void settled();

private:
    QCoro::Task<> check();
    QCoro::Task<> refreshFound(QString errorBefore);
    void showState();
    void setBusy(bool busy);

    std::unique_ptr<DesktopShortcutStore> m_store;
    AppSettingsNotifier& m_settings;
    QString m_command;
    std::optional<DesktopShortcut> m_found;
    QString m_lastError;
    bool m_busy = true;
    QLabel* m_values;
    QLabel* m_status;
    QLabel* m_error;
    QPushButton* m_add;
    QPushButton* m_remove;
};
