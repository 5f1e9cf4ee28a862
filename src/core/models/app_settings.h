#pragma once

#include "core/models/hotkey_chord.h"
#include "core/models/model_tier.h"

#include <QString>
#include <QStringList>
#include <optional>

// Light, dark, or follow the system; stored as its index 0..2.
enum class ThemeMode { system, light, dark };

int themeModeIndex(ThemeMode mode);
// 0 system, 1 light, 2 dark; any other number (never written by the program)
// falls back to system.
ThemeMode themeModeFromIndex(qint64 index);

// Where the palette window opens on the display under the pointer.
enum class PalettePosition { center, top, bottom, topLeft, topRight, bottomLeft, bottomRight };

inline constexpr PalettePosition kAllPalettePositions[] = {
    PalettePosition::center,   PalettePosition::top,        PalettePosition::bottom,     PalettePosition::topLeft,
    PalettePosition::topRight, PalettePosition::bottomLeft, PalettePosition::bottomRight};

// The stored value name: "center", "topLeft", ...
QString palettePositionName(PalettePosition position);
// Shown in the preferences: "Center", "Top left", ...
QString palettePositionLabel(PalettePosition position);
// Exact, case-sensitive match on the value name; absent or unknown is center.
PalettePosition palettePositionFromName(const std::optional<QString>& name);

// Palette window size in logical pixels.
struct PaletteSize {
    // The palette window never gets smaller than this.
    static constexpr double kMinimumWidth = 420;
    static constexpr double kMinimumHeight = 320;

    double width = 550;
    double height = 450;

    bool operator==(const PaletteSize&) const = default;
};

// The general preferences, as one immutable value.
struct AppSettings {
    bool autoPasteEnabled = true;
    ThemeMode themeMode = ThemeMode::system;
    QStringList translationLanguages;
    std::optional<HotkeyChord> hotkey; // none: the default palette chord applies
    bool hasCompletedOnboarding = false;
    qint64 launchAtLoginPromptCount = 0;
    bool launchAtLoginPromptDismissed = false;
    PaletteSize paletteSize;
    PalettePosition palettePosition = PalettePosition::center;
    double palettePreviewHeight = 160;
    bool autoUpdateCheckEnabled = true;
    std::optional<QString> skippedUpdateVersion;
    bool vimModeEnabled = false;
    std::optional<ModelTier> modelTierOverride;
    // The user was told, on a first start in a Wayland session, that hotkeys
    // and capture reach X11 applications only.
    bool xwaylandNoticeShown = false;

    // Fields to replace in copyWith; unset ones keep their value. The clear
    // flags win over a value given for the same field. A skipped version can
    // be replaced but not cleared.
    struct Changes {
        std::optional<bool> autoPasteEnabled{};
        std::optional<ThemeMode> themeMode{};
        std::optional<QStringList> translationLanguages{};
        std::optional<HotkeyChord> hotkey{};
        bool clearHotkey = false;
        std::optional<bool> hasCompletedOnboarding{};
        std::optional<qint64> launchAtLoginPromptCount{};
        std::optional<bool> launchAtLoginPromptDismissed{};
        std::optional<PaletteSize> paletteSize{};
        std::optional<PalettePosition> palettePosition{};
        std::optional<double> palettePreviewHeight{};
        std::optional<bool> autoUpdateCheckEnabled{};
        std::optional<QString> skippedUpdateVersion{};
        std::optional<bool> vimModeEnabled{};
        std::optional<ModelTier> modelTierOverride{};
        bool clearModelTierOverride = false;
        std::optional<bool> xwaylandNoticeShown{};
    };

    AppSettings copyWith(const Changes& changes) const;

    bool operator==(const AppSettings&) const = default;
};

// Preference keys of the general settings.
namespace AppSettingsKeys {
inline constexpr const char* autoPasteEnabled = "auto_paste_enabled";
inline constexpr const char* themeMode = "theme_mode";
inline constexpr const char* translationLanguages = "translation_languages";
inline constexpr const char* hotkey = "global_hotkey";
inline constexpr const char* hasCompletedOnboarding = "has_completed_onboarding";
inline constexpr const char* launchAtLoginPromptCount = "launch_at_login_prompt_count";
inline constexpr const char* launchAtLoginPromptDismissed = "launch_at_login_prompt_dismissed";
inline constexpr const char* paletteWidth = "palette_window_width";
inline constexpr const char* paletteHeight = "palette_window_height";
inline constexpr const char* palettePosition = "palette_window_position";
inline constexpr const char* palettePreviewHeight = "palette_preview_height";
inline constexpr const char* autoUpdateCheckEnabled = "auto_update_check_enabled";
inline constexpr const char* skippedUpdateVersion = "skipped_update_version";
inline constexpr const char* vimModeEnabled = "vim_mode_enabled";
inline constexpr const char* modelTierOverride = "model_tier_override";
inline constexpr const char* xwaylandNoticeShown = "xwayland_notice_shown";
} // namespace AppSettingsKeys
