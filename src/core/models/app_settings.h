#pragma once

#include "core/models/hotkey_chord.h"
#include "core/models/model_tier.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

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

// The general preferences, as one immutable value. A field's initializer is
// its default; kAppSettingRows below says where each field is stored.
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
    // The desktop portal's token for sending keys without asking again
    // (RemoteDesktop, persistent); empty until the user first allowed it.
    std::optional<QString> portalRestoreToken;

    // A copy with one field replaced: settings.with(&AppSettings::vimModeEnabled, true).
    // An optional field is cleared by passing std::nullopt.
    template <typename T, typename V> AppSettings with(T AppSettings::*field, V&& value) const {
        AppSettings next = *this;
        next.*field = std::forward<V>(value);
        return next;
    }

    bool operator==(const AppSettings&) const = default;
};

// One stored preference: its key in preferences.json and the path of members
// that leads from AppSettings to the value kept under it (one member for most
// settings; the palette size is kept as two keys, one per dimension).
template <typename Field, typename... Inner> struct AppSettingRow {
    const char* key;
    Field AppSettings::*field;
    std::tuple<Inner...> inner;

    constexpr AppSettingRow(const char* key, Field AppSettings::*field, Inner... inner)
        : key(key), field(field), inner(inner...) {}

    // The stored value inside `settings` (const or not).
    template <typename Settings> auto& in(Settings& settings) const {
        return std::apply(
            [&](auto... members) -> auto& { return reach(settings.*field, members...); }, inner);
    }

    // Whether this row keeps (a part of) `member`.
    template <typename T> constexpr bool stores([[maybe_unused]] T AppSettings::*member) const {
        if constexpr (std::is_same_v<T, Field>)
            return field == member;
        else
            return false;
    }

private:
    static auto& reach(auto& value) { return value; }
    static auto& reach(auto& object, auto member, auto... rest) { return reach(object.*member, rest...); }
};

// Every stored general preference. Loading and saving walk this table (see
// AppSettingsStore); how a value is written follows from the member's type
// (see preference_codec.h). The keys are those of existing preference files:
// never rename one. A new setting is its field above and one row here.
inline constexpr auto kAppSettingRows = std::tuple{
    AppSettingRow{"auto_paste_enabled", &AppSettings::autoPasteEnabled},
    AppSettingRow{"theme_mode", &AppSettings::themeMode},
    AppSettingRow{"translation_languages", &AppSettings::translationLanguages},
    AppSettingRow{"global_hotkey", &AppSettings::hotkey},
    AppSettingRow{"has_completed_onboarding", &AppSettings::hasCompletedOnboarding},
    AppSettingRow{"launch_at_login_prompt_count", &AppSettings::launchAtLoginPromptCount},
    AppSettingRow{"launch_at_login_prompt_dismissed", &AppSettings::launchAtLoginPromptDismissed},
    AppSettingRow{"palette_window_width", &AppSettings::paletteSize, &PaletteSize::width},
    AppSettingRow{"palette_window_height", &AppSettings::paletteSize, &PaletteSize::height},
    AppSettingRow{"palette_window_position", &AppSettings::palettePosition},
    AppSettingRow{"palette_preview_height", &AppSettings::palettePreviewHeight},
    AppSettingRow{"auto_update_check_enabled", &AppSettings::autoUpdateCheckEnabled},
    AppSettingRow{"skipped_update_version", &AppSettings::skippedUpdateVersion},
    AppSettingRow{"vim_mode_enabled", &AppSettings::vimModeEnabled},
    AppSettingRow{"model_tier_override", &AppSettings::modelTierOverride},
    AppSettingRow{"xwayland_notice_shown", &AppSettings::xwaylandNoticeShown},
    AppSettingRow{"portal_restore_token", &AppSettings::portalRestoreToken},
};

// Calls `visit(row)` for every row of kAppSettingRows, in table order.
template <typename Visit> constexpr void forEachAppSettingRow(Visit&& visit) {
    std::apply([&](const auto&... rows) { (visit(rows), ...); }, kAppSettingRows);
}
