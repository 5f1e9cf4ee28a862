#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The GVariant text format for the two value types GNOME's custom shortcuts
// use, as "gsettings get" prints them and "gsettings set" reads them: a string
// ('text', or "text" when it holds a single quote) and an array of strings
// (['a', 'b'], or "@as []" when empty).

// 'text' with backslash, quote and control characters escaped.
QString gvariantStringText(const QString& value);
// ['a', 'b']; "@as []" for an empty list, so the type survives the parse.
QString gvariantStringArrayText(const QStringList& values);

// Reads one quoted string (either quote, with escapes) and nothing else
// around it but spaces. None for anything else.
std::optional<QString> parseGVariantString(QStringView text);
// Reads an array of strings, with or without the "@as" type annotation.
// None for anything else.
std::optional<QStringList> parseGVariantStringArray(QStringView text);
