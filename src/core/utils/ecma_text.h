#pragma once

#include "core/utils/ecma_whitespace.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

// Text rules shared by every transform. The transforms count, case and match
// text the way ECMAScript does, which differs from Qt's defaults in a few
// places (white space, final sigma, '.', '$'). Everything here hides those
// differences so that the transforms can be written in the obvious way.

// Members of ECMAScript's \s class (white space plus line terminators), as the
// inside of a regular-expression character class.
extern const QString kEcmaWhitespaceClassBody;

// String.prototype.trim: drops ECMAScript white space at both ends.
QString ecmaTrim(QStringView text);

// Full Unicode case mapping as toUpperCase / toLowerCase (final sigma included).
QString ecmaToUpper(const QString& text);
QString ecmaToLower(const QString& text);

// Number of Unicode code points (a surrogate pair counts once).
qsizetype codePointCount(QStringView text);

// Rewrites a pattern written with ECMAScript meaning into the PCRE2 dialect of
// QRegularExpression: \s and \S become the explicit ECMAScript class, '.'
// excludes every line terminator, and '$' anchors at the very end only.
// \d stays ASCII (Unicode properties are never switched on).
QString ecmaPattern(const QString& pattern);

// A compiled regular expression with ECMAScript meaning (see ecmaPattern).
QRegularExpression ecmaRegex(const QString& pattern,
                             QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
