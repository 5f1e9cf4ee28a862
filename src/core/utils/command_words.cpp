/*
 * Turns a typed command line into words and back. split() makes one pass, gathering characters
 * into the current word until a blank outside quotes ends it, and fails on an unclosed quote or a
 * trailing backslash. join() quotes each word that needs it, so that splitting its output gives
 * the same words.
 */
#include "core/utils/command_words.h"

#include <algorithm>
#include <utility>

namespace command_words {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Characters that never need quoting.
bool isPlain(QChar c) {
    if (c.isLetterOrNumber() && c.unicode() < 0x80)
        return true;
    switch (c.unicode()) {
    case u'-':
    case u'_':
    case u'.':
    case u'/':
    case u',':
    case u':':
    case u'=':
    case u'+':
    case u'@':
    case u'%':
        return true;
    default:
        return false;
    }
}

} // namespace

Result<QStringList> split(QStringView line) {
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (isBlank(c)) {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
            continue;
        }
        // Set before the quotes are looked at, so '' still counts as a word although it adds no
        // characters.
        inWord = true;
        if (c == u'\'') {
            const qsizetype close = line.indexOf(u'\'', i + 1);
            if (close < 0)
                return Result<QStringList>::failure(QStringLiteral("A quote is not closed."));
            word += line.mid(i + 1, close - i - 1);
            // The loop's own step then passes the closing quote without ending the word: 'a b'c is
            // the single word a bc.
            i = close;
        } else if (c == u'"') {
            qsizetype j = i + 1;
            for (; j < n && line[j] != u'"'; ++j) {
                // Before any other character the backslash is kept, so "a\n" gives a, a backslash
                // and n.
                if (line[j] == u'\\' && j + 1 < n &&
                    (line[j + 1] == u'"' || line[j + 1] == u'\\' || line[j + 1] == u'$' || line[j + 1] == u'`'))
                    ++j;
                word += line[j];
            }
            if (j >= n)
                return Result<QStringList>::failure(QStringLiteral("A quote is not closed."));
            i = j;
        } else if (c == u'\\') {
            if (i + 1 >= n)
                return Result<QStringList>::failure(QStringLiteral("The line ends with a lone backslash."));
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.append(word);
    return Result<QStringList>::success(words);
}

QString join(const QStringList& words) {
    QStringList quoted;
    quoted.reserve(words.size());
    for (const QString& word : words) {
        // all_of is true for an empty word, which would then vanish from the line; the explicit
        // test gets it written as ''.
        if (!word.isEmpty() && std::all_of(word.begin(), word.end(), isPlain)) {
            quoted.append(word);
            continue;
        }
        QString out = QStringLiteral("'");
        for (const QChar c : word) {
            // A single quote cannot stand inside single quotes, so the quoting closes, adds an
            // escaped quote and reopens: it's becomes 'it'\''s'.
            if (c == u'\'')
                out += QStringLiteral("'\\''");
            else
                out += c;
        }
        out += u'\'';
        quoted.append(out);
    }
    return quoted.join(u' ');
}

} // namespace command_words
