#pragma once

#include "ui/theme/scheme_roles.h"

#include <QColor>
#include <array>

enum class Brightness { light, dark };

// One colour scheme: a colour for every SchemeRole. The two the application
// uses are generated once from the seed colour (see scheme_roles.h).
class ColorScheme final {
public:
    // The generated expressive scheme of the seed colour for `brightness`.
    static ColorScheme generated(Brightness brightness);

    Brightness brightness() const { return m_brightness; }
    QColor color(SchemeRole role) const { return QColor::fromRgba(m_roles[std::size_t(role)]); }

    bool operator==(const ColorScheme&) const = default;

private:
    ColorScheme(Brightness brightness, const std::array<quint32, kSchemeRoleCount>& roles)
        : m_brightness(brightness), m_roles(roles) {}

    Brightness m_brightness;
    std::array<quint32, kSchemeRoleCount> m_roles;
};

// Linear blend of two colours, per ARGB channel.
QColor lerpColor(const QColor& from, const QColor& to, double t);
