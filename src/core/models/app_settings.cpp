#include "core/models/app_settings.h"

int themeModeIndex(ThemeMode mode) {
    return static_cast<int>(mode);
}

ThemeMode themeModeFromIndex(qint64 index) {
    switch (index) {
    case 1:
        return ThemeMode::light;
    case 2:
        return ThemeMode::dark;
    default:
        return ThemeMode::system;
    }
}

QString palettePositionName(PalettePosition position) {
    switch (position) {
    case PalettePosition::center:
        return QStringLiteral("center");
    case PalettePosition::top:
        return QStringLiteral("top");
    case PalettePosition::bottom:
        return QStringLiteral("bottom");
    case PalettePosition::topLeft:
        return QStringLiteral("topLeft");
    case PalettePosition::topRight:
        return QStringLiteral("topRight");
    case PalettePosition::bottomLeft:
        return QStringLiteral("bottomLeft");
    case PalettePosition::bottomRight:
        return QStringLiteral("bottomRight");
    }
    return QString();
}

QString palettePositionLabel(PalettePosition position) {
    switch (position) {
    case PalettePosition::center:
        return QStringLiteral("Center");
    case PalettePosition::top:
        return QStringLiteral("Top");
    case PalettePosition::bottom:
        return QStringLiteral("Bottom");
    case PalettePosition::topLeft:
        return QStringLiteral("Top left");
    case PalettePosition::topRight:
        return QStringLiteral("Top right");
    case PalettePosition::bottomLeft:
        return QStringLiteral("Bottom left");
    case PalettePosition::bottomRight:
        return QStringLiteral("Bottom right");
    }
    return QString();
}

PalettePosition palettePositionFromName(const std::optional<QString>& name) {
    if (name) {
        for (PalettePosition position : kAllPalettePositions) {
            if (palettePositionName(position) == *name)
                return position;
        }
    }
    return PalettePosition::center;
}

AppSettings AppSettings::copyWith(const Changes& changes) const {
    AppSettings next = *this;
    if (changes.autoPasteEnabled)
        next.autoPasteEnabled = *changes.autoPasteEnabled;
    if (changes.themeMode)
        next.themeMode = *changes.themeMode;
    if (changes.translationLanguages)
        next.translationLanguages = *changes.translationLanguages;
    if (changes.clearHotkey)
        next.hotkey.reset();
    else if (changes.hotkey)
        next.hotkey = changes.hotkey;
    if (changes.hasCompletedOnboarding)
        next.hasCompletedOnboarding = *changes.hasCompletedOnboarding;
    if (changes.launchAtLoginPromptCount)
        next.launchAtLoginPromptCount = *changes.launchAtLoginPromptCount;
    if (changes.launchAtLoginPromptDismissed)
        next.launchAtLoginPromptDismissed = *changes.launchAtLoginPromptDismissed;
    if (changes.paletteSize)
        next.paletteSize = *changes.paletteSize;
    if (changes.palettePosition)
        next.palettePosition = *changes.palettePosition;
    if (changes.palettePreviewHeight)
        next.palettePreviewHeight = *changes.palettePreviewHeight;
    if (changes.autoUpdateCheckEnabled)
        next.autoUpdateCheckEnabled = *changes.autoUpdateCheckEnabled;
    if (changes.skippedUpdateVersion)
        next.skippedUpdateVersion = changes.skippedUpdateVersion;
    if (changes.vimModeEnabled)
        next.vimModeEnabled = *changes.vimModeEnabled;
    if (changes.clearModelTierOverride)
        next.modelTierOverride.reset();
    else if (changes.modelTierOverride)
        next.modelTierOverride = changes.modelTierOverride;
    if (changes.xwaylandNoticeShown)
        next.xwaylandNoticeShown = *changes.xwaylandNoticeShown;
    return next;
}
