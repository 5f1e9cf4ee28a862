#pragma once

#include "transforms/streaming/utf8_scan.h"

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

// Conversions between strict UTF-8 (see utf8_scan.h) and Qt's UTF-16 text.
namespace utf8_text {

// Appends the text of valid UTF-8 (checked with `scan` first) to `out`.
void appendDecoded(QString& out, std::string_view validUtf8);
QString decoded(std::string_view validUtf8);

// Appends the UTF-8 of `text`; a surrogate without its partner becomes U+FFFD.
void appendEncoded(std::string& out, QStringView text);

} // namespace utf8_text
