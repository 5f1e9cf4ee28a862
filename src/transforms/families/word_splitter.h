#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Breaks text written as prose, as an identifier (camelCase, snake_case,
// kebab-case, dotted) or as any mix of them into its words, lower-cased.
// Whitespace, '_', '-' and '.' separate words; inside a run of other
// characters a word also ends before a capital that follows a non-capital,
// and before the last capital of a run of capitals that is followed by a
// small letter ("HTMLParser" -> "html", "parser").
QStringList splitIntoWords(const QString& text);

// Same words as splitIntoWords, handed to `visit` one at a time without
// building a list. The view is only valid during the call.
void forEachWord(QStringView text, const std::function<void(QStringView word)>& visit);

// Full Unicode case mapping of `text` as ECMAScript's toLowerCase /
// toUpperCase do it (the results of ecmaToLower / ecmaToUpper, except that a
// lone surrogate always stays as it is), appended to `out`. Each code unit's
// mapping is looked up only once per process, which makes many short
// conversions (word by word) cheap.
void appendLowerCased(QString& out, QStringView text);
void appendUpperCased(QString& out, QStringView text);
