/*
 * Trims, changes case, counts and matches text by ECMAScript's rules on top of Qt strings. Pattern
 * matching rests on a one-pass rewrite: the pattern is copied character by character, constructs
 * whose meaning differs are replaced, and the result is compiled. Trimming asks the shared
 * white-space test, while patterns use a separate class text, so the two lists have to name the
 * same characters.
 */
#include "core/utils/ecma_text.h"

#include <QLocale>

#include <algorithm>

const QString kEcmaWhitespaceClassBody = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

QString ecmaTrim(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isEcmaWhitespace(text[begin].unicode()))
        ++begin;
    // For text that is all white space, begin has already met end, so this loop does nothing and
    // the result is empty.
    while (end > begin && isEcmaWhitespace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString ecmaToUpper(const QString& text) {
    return text.toUpper();
}

QString ecmaToLower(const QString& text) {
    // Plain ASCII (most names, ids and keywords) needs no Unicode tables.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLower();
    // QString::toLower has no final-sigma rule; the C locale's mapping has.
    return QLocale::c().toLower(text);
}

qsizetype codePointCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate without its partner still counts as one; the letter a and an emoji outside
        // the BMP are three units and give 2.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString ecmaPattern(const QString& pattern) {
    const QString anyButLineTerminator = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
    QString out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // An escape is consumed as a pair, so its second character never reaches the tests below:
        // \. stays a literal dot and \[ opens no class.
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar next = pattern[i + 1];
            ++i;
            // Inside a class the brackets are already open, so only the members are inserted.
            if (next == u's')
                out += inClass ? kEcmaWhitespaceClassBody : u'[' + kEcmaWhitespaceClassBody + u']';
            else if (next == u'S' && !inClass)
                out += QStringLiteral("[^") + kEcmaWhitespaceClassBody + u']';
            else
                out += c, out += next;
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            inClass = true;
            out += c;
            // A ']' right after '[' or '[^' is a literal member.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^')
                out += pattern[++i];
            if (i + 1 < pattern.size() && pattern[i + 1] == u']')
                out += pattern[++i];
            continue;
        }
        if (c == u'.')
            out += anyButLineTerminator;
        else if (c == u'$')
            out += QStringLiteral("\\z");
        else
            out += c;
    }
    return out;
}

QRegularExpression ecmaRegex(const QString& pattern, QRegularExpression::PatternOptions options) {
    // A pattern that PCRE2 rejects raises nothing here; it shows in the returned object's
    // isValid().
    QRegularExpression regex(ecmaPattern(pattern), options);
    return regex;
}
