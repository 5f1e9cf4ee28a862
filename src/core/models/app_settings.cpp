/*
 * Converts the theme mode and the palette position to and from their stored forms, an index for
 * the first and a name for the second. Reading cannot fail: a value that is not recognised becomes
 * system or center.
 */
#include "core/models/app_settings.h"

// The number is the enumerator's place in ThemeMode, so reordering the enum would change what
// stored numbers mean and break the match with themeModeFromIndex.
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
    // Reached only by a value outside the enum, since the switch returns for each of the seven
    // positions.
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

// Compares against the names palettePositionName produces, so writing and reading share one
// spelling. A position missing from kAllPalettePositions would be saved by name but read back as
// center.
PalettePosition palettePositionFromName(const std::optional<QString>& name) {
    if (name) {
        for (PalettePosition position : kAllPalettePositions) {
            if (palettePositionName(position) == *name)
                return position;
        }
    }
    return PalettePosition::center;
}
