#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>

// The colour roles of a Material 3 scheme that the theme reads. The order is
// the order of the generated tables (scheme_role_tables.cpp, written by
// scripts/generate_theme.mjs): change both together.
enum class SchemeRole : std::size_t {
    primary,
    onPrimary,
    primaryContainer,
    onPrimaryContainer,
    inversePrimary,
    secondary,
    onSecondary,
    secondaryContainer,
    onSecondaryContainer,
    tertiary,
    onTertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    onError,
    errorContainer,
    onErrorContainer,
    background,
    onBackground,
    surface,
    onSurface,
    surfaceVariant,
    onSurfaceVariant,
    surfaceDim,
    surfaceBright,
    surfaceContainerLowest,
    surfaceContainerLow,
    surfaceContainer,
    surfaceContainerHigh,
    surfaceContainerHighest,
    inverseSurface,
    inverseOnSurface,
    outline,
    outlineVariant,
    shadow,
    scrim,
};

inline constexpr std::size_t kSchemeRoleCount = std::size_t(SchemeRole::scrim) + 1;

// The generated role tables (ARGB), indexed by SchemeRole.
namespace theme_tables {
extern const std::array<quint32, kSchemeRoleCount> kLightRoles;
extern const std::array<quint32, kSchemeRoleCount> kDarkRoles;
} // namespace theme_tables
