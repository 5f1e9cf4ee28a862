#pragma once

#include "core/models/transform_hotkey.h"
#include "platform/desktop_shortcut_store.h"
#include "ui/preferences/hotkey_availability.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class AllTransformsNotifier;
class AppSettingsNotifier;
class DesktopShortcutOffer;
class HotkeyRecordingNotifier;
class KeyCapsLabel;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TransformHotkeysNotifier;

// The Hotkeys section: the palette hotkey row, then the per-transform hotkeys.
// Every global hotkey is held back while one of its chord dialogs is open.
class HotkeysSettingsView final : public QWidget {
    Q_OBJECT
public:
    struct Holders {
        AppSettingsNotifier& settings;
        TransformHotkeysNotifier& transformHotkeys;
        AllTransformsNotifier& transforms;
        HotkeyRecordingNotifier& recording;
    };

    // With a `shortcutStore`, the Desktop shortcuts section also offers to
    // bind the palette command in the desktop's own settings (shown only
    // where the store is available).
    HotkeysSettingsView(Holders holders, HotkeyAvailabilityProbe probe, QWidget* parent = nullptr,
                        std::unique_ptr<DesktopShortcutStore> shortcutStore = nullptr);

    QPushButton* paletteHotkeyEditButton() const { return m_editPalette; }
    QLabel* paletteHotkeySubtitle() const { return m_paletteSubtitle; }
    KeyCapsLabel* paletteHotkeyCaps() const { return m_paletteCaps; }
    QPushButton* addTransformHotkeyButton() const { return m_add; }
    QWidget* transformHotkeyList() const { return m_list; }
    // The explanation of the commands a desktop's own shortcut settings can
    // run, and the commands themselves (both selectable).
    QLabel* desktopShortcutHelp() const { return m_desktopShortcutHelp; }
    QLabel* desktopShortcutCommands() const { return m_desktopShortcutCommands; }
    // The offer to add the palette command to the desktop's shortcuts; null without a store.
    DesktopShortcutOffer* desktopShortcutOffer() const { return m_desktopShortcutOffer; }

    // Open the chord dialogs (the row and buttons call these).
    QCoro::Task<> editPaletteHotkey();
    QCoro::Task<> addOrEditTransformHotkey(std::optional<TransformHotkey> existing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _syncPalette();
    void _rebuildList();
    void addDesktopShortcutHelp(QVBoxLayout* layout, std::unique_ptr<DesktopShortcutStore> shortcutStore);

    Holders m_holders;
    HotkeyAvailabilityProbe m_probe;
    QWidget* m_paletteRow;
    QLabel* m_paletteSubtitle;
    KeyCapsLabel* m_paletteCaps;
    QPushButton* m_editPalette;
    QPushButton* m_add;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QLabel* m_desktopShortcutHelp = nullptr;
    QLabel* m_desktopShortcutCommands = nullptr;
    DesktopShortcutOffer* m_desktopShortcutOffer = nullptr;
    bool m_dialogOpen = false;
};
