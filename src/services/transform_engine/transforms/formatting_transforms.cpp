/*
 * Rewrites plain text for the formatting commands and offers each rewrite as a catalogue entry.
 * The line-based functions cut the input into QStringView lines at '\n', trim, filter or reorder
 * those views, and copy them into a new QString with joinLines at the end; the others scan the
 * text directly. The views borrow the input string, so it has to stay alive and unchanged until
 * the join. Calls share no state except the table that formattingTransforms() builds on first use.
 */
#include "services/transform_engine/transforms/formatting_transforms.h"

#include "core/utils/ecma_text.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Calls visit(line) for every line; a text always has at least one line.
template <typename Visit>
void forEachLine(QStringView text, Visit&& visit) {
    // A '\n' separates lines and does not end them, so "a\n" gives "a" and then an empty line, and
    // empty text gives one empty line. joinLines relies on this to restore a trailing line feed. A
    // '\r' before the '\n' stays inside the line.
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            visit(text.mid(start));
            return;
        }
        visit(text.mid(start, end - start));
        start = end + 1;
    }
}

// The returned views point into the text passed in, so that text must outlive them.
std::vector<QStringView> splitLines(QStringView text) {
    std::vector<QStringView> lines;
    lines.reserve(text.count(u'\n') + 1);
    forEachLine(text, [&](QStringView line) { lines.push_back(line); });
    return lines;
}

// Narrows the view without copying. Text made of whitespace alone gives an empty view, which
// removeBlankLines and unwrapText use as their test for a blank line.
QStringView trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isEcmaWhitespace(text[begin].unicode()))
        ++begin;
    while (end > begin && isEcmaWhitespace(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlankOrTab(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

bool isAsciiDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// End of a paragraph break starting at `at` (a line break, optional spaces or
// tabs, another line break, each break "\n" or "\r\n"), or -1 when none starts there.
qsizetype paragraphBreakEnd(QStringView text, qsizetype at) {
    const qsizetype size = text.size();
    qsizetype i = at;
    // For "\r\n \t\r\n" at 0 the scan passes the first break at 0-1, the blanks at 2-3 and the
    // second break at 4-5, and returns 6. A '\r' without a '\n' behind it is no break.
    if (i < size && text[i] == u'\r')
        ++i;
    if (i >= size || text[i] != u'\n')
        return -1;
    ++i;
    while (i < size && isBlankOrTab(text[i].unicode()))
        ++i;
    if (i < size && text[i] == u'\n')
        return i + 1;
    if (i + 1 < size && text[i] == u'\r' && text[i + 1] == u'\n')
        return i + 2;
    return -1;
}

// Length of a leading "12. " style number: blanks, ASCII digits, one of
// ".):" if present, then at most one blank. Zero when the line has none.
qsizetype lineNumberPrefixLength(QStringView line) {
    // In "  12.  x" the blanks end at 2, the digits at 4 and the dot at 5, and one blank makes the
    // result 6, so the second blank stays as part of the content.
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size && isBlankOrTab(line[i].unicode()))
        ++i;
    const qsizetype digitsStart = i;
    while (i < size && isAsciiDigit(line[i].unicode()))
        ++i;
    if (i == digitsStart)
        return 0;
    if (i < size && (line[i] == u'.' || line[i] == u')' || line[i] == u':'))
        ++i;
    if (i < size && isBlankOrTab(line[i].unicode()))
        ++i;
    return i;
}

// Puts '\n' between lines and not after the last one, the inverse of splitLines. Callers pass the
// source length as sizeHint, which suffices because they trim, drop or reorder lines.
QString joinLines(const std::vector<QStringView>& lines, qsizetype sizeHint) {
    QString out;
    out.reserve(sizeHint);
    bool first = true;
    for (const QStringView line : lines) {
        if (!first)
            out += u'\n';
        out += line;
        first = false;
    }
    return out;
}

// Sorts by lower-cased keys but outputs the original lines; the index in each entry is valid in
// both keys and lines. With "b\nA\na" the keys are b, a, a, giving A, a, b ascending and b, A, a
// descending.
QString sortLinesImpl(const QString& text, bool descending) {
    const std::vector<QStringView> lines = splitLines(text);

    // Lower-casing never creates or removes a line feed, so the lowered text
    // splits into the same lines; one pass over the whole text is far cheaper
    // than a mapping per line.
    const QString lowered = ecmaToLower(text);
    // keys borrows from lowered, or from ownedKeys in the fallback below, so both must live until
    // the sort is finished.
    std::vector<QStringView> keys = splitLines(lowered);
    QStringList ownedKeys;
    // Index i must mean the same line in keys and lines. If the counts differ, each line is
    // lowered alone, which restores one key per line; the views are taken once ownedKeys is
    // complete.
    if (keys.size() != lines.size()) {
        keys.clear();
        ownedKeys.reserve(qsizetype(lines.size()));
        for (const QStringView line : lines)
            ownedKeys.append(ecmaToLower(line.toString()));
        for (const QString& key : std::as_const(ownedKeys))
            keys.emplace_back(key);
    }

    // The first four code units packed into one integer order most pairs
    // without touching the strings; padding with zero keeps shorter keys first
    // and ties fall through to the full code-unit comparison.
    struct Entry {
        std::uint64_t prefix;
        std::size_t index;
    };
    std::vector<Entry> entries(lines.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::uint64_t prefix = 0;
        // The first unit ends up in the highest 16 bits, so comparing integers compares units from
        // left to right. "ab" packs to 0x0061006200000000 and "abc" to 0x0061006200630000, so "ab"
        // sorts first.
        for (qsizetype k = 0; k < 4; ++k)
            prefix = (prefix << 16) | (k < keys[i].size() ? keys[i][k].unicode() : 0u);
        entries[i] = {prefix, i};
    }
    // The descending sort calls this with its arguments swapped; reversing an ascending result
    // instead would also reverse lines with equal keys.
    auto less = [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return keys[a.index].compare(keys[b.index], Qt::CaseSensitive) < 0;
    };
    // Stable, so equal lines keep the order they were written in.
    if (descending)
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return less(b, a); });
    else
        std::stable_sort(entries.begin(), entries.end(), less);

    std::vector<QStringView> sorted;
    sorted.reserve(entries.size());
    for (const Entry& entry : entries)
        sorted.push_back(lines[entry.index]);
    return joinLines(sorted, text.size());
}

} // namespace

namespace formatting_transforms {

QString trimLines(const QString& text) {
    std::vector<QStringView> lines = splitLines(text);
    for (QStringView& line : lines)
        line = trimmed(line);
    return joinLines(lines, text.size());
}

// Each run of spaces and tabs becomes one space, a run at the start or end of a line included, so
// "\t\ta \tb" becomes " a b".
QString removeExtraSpaces(const QString& text) {
    // Line feeds are never part of a run, so the whole text can be scanned at once.
    QString out(text.size(), Qt::Uninitialized);
    // The output is never longer than the input, so one buffer of the input's size suffices, and
    // the final resize cuts it to the units written.
    QChar* write = out.data();
    bool inRun = false;
    for (const QChar c : text) {
        if (isBlankOrTab(c.unicode())) {
            if (!inRun)
                *write++ = u' ';
            inRun = true;
        } else {
            *write++ = c;
            inRun = false;
        }
    }
    out.resize(write - out.constData());
    return out;
}

// A dropped line takes its line feed with it, and the lines kept are joined untrimmed. "a\n \nb\n"
// becomes "a\nb": the empty line after the final '\n' goes too.
QString removeBlankLines(const QString& text) {
    std::vector<QStringView> lines = splitLines(text);
    std::erase_if(lines, [](QStringView line) { return trimmed(line).isEmpty(); });
    return joinLines(lines, text.size());
}

QString normalizeLineEndings(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* write = out.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            *write++ = u'\n';
            // Skips the '\n' of a CRLF pair, so the pair gives one line feed. "a\r\n\rb" becomes
            // "a\n\nb": one from the pair, one from the lone '\r'.
            if (i + 1 < size && text[i + 1] == u'\n')
                ++i;
        } else {
            *write++ = c;
        }
    }
    out.resize(write - out.constData());
    return out;
}

// copied marks the end of the input already dealt with. Each round appends the text before a '<'
// and jumps past the next '>', so everything between the two is dropped whatever it contains.
// Character entities are not decoded.
QString stripHtmlTags(const QString& text) {
    const QStringView view(text);
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (;;) {
        const qsizetype open = view.indexOf(u'<', copied);
        if (open < 0)
            break;
        const qsizetype close = view.indexOf(u'>', open + 1);
        // Without a closing '>' nothing further can be a tag: keep the rest as written.
        if (close < 0)
            break;
        out += view.mid(copied, open - copied);
        copied = close + 1;
    }
    out += view.mid(copied);
    return out;
}

// "a\nb\n\nc" becomes "a b\n\nc". The '\n' at index 1 starts no paragraph break, so a and b stay
// in one paragraph; the one at 3 does, with end 5, and c begins the next paragraph.
QString unwrapText(const QString& text) {
    const QStringView view(text);
    const qsizetype size = view.size();
    QString out;
    out.reserve(size);
    bool anyParagraph = false;

    // Writes the separator once a line with content turns up, so empty paragraphs, such as those
    // from extra blank lines or from leading or trailing breaks, add nothing.
    auto emitParagraph = [&](QStringView paragraph) {
        bool anyLine = false;
        forEachLine(paragraph, [&](QStringView line) {
            const QStringView content = trimmed(line);
            if (content.isEmpty())
                return;
            if (anyLine)
                out += u' ';
            else if (anyParagraph)
                out += QStringLiteral("\n\n");
            out += content;
            anyLine = true;
        });
        anyParagraph = anyParagraph || anyLine;
    };

    qsizetype paragraphStart = 0;
    qsizetype i = 0;
    while (i < size) {
        const char16_t unit = view[i].unicode();
        if (unit == u'\r' || unit == u'\n') {
            const qsizetype end = paragraphBreakEnd(view, i);
            if (end >= 0) {
                emitParagraph(view.mid(paragraphStart, i - paragraphStart));
                paragraphStart = end;
                i = end;
                continue;
            }
        }
        ++i;
    }
    emitParagraph(view.mid(paragraphStart));
    return out;
}

QString addLineNumbers(const QString& text) {
    const qsizetype lineCount = text.count(u'\n') + 1;
    // The width is the digit count of the highest number, so shorter numbers are padded to line
    // up: with 10 lines the first prefix is " 1. " and the last "10. ".
    int width = 1;
    for (qsizetype rest = lineCount; rest >= 10; rest /= 10)
        ++width;

    QString out;
    out.reserve(text.size() + lineCount * (width + 2));
    qsizetype number = 0;
    bool first = true;
    forEachLine(text, [&](QStringView line) {
        if (!first)
            out += u'\n';
        first = false;
        ++number;
        // Digits are produced from the lowest up and written back in reverse. 24 units exceed the
        // 19 digits a 64-bit qsizetype can have.
        char16_t digits[24];
        int length = 0;
        for (qsizetype rest = number; rest > 0; rest /= 10)
            digits[length++] = char16_t(u'0' + rest % 10);
        for (int pad = length; pad < width; ++pad)
            out += u' ';
        while (length > 0)
            out += QChar{digits[--length]};
        out += u". ";
        out += line;
    });
    return out;
}

// Undoes addLineNumbers: the padding, number, dot and one blank go, while the line's own
// indentation after them stays.
QString removeLineNumbers(const QString& text) {
    std::vector<QStringView> lines = splitLines(text);
    for (QStringView& line : lines)
        line = line.mid(lineNumberPrefixLength(line));
    return joinLines(lines, text.size());
}

QString sortLines(const QString& text) {
    return sortLinesImpl(text, false);
}

QString sortLinesDescending(const QString& text) {
    return sortLinesImpl(text, true);
}

// Lines are compared whole and by code unit, so "a", "A" and "a " count as different.
QString dedupeLines(const QString& text) {
    std::vector<QStringView> lines = splitLines(text);
    QSet<QStringView> seen;
    seen.reserve(qsizetype(lines.size()));
    // The predicate holds seen by reference, since the algorithm may copy the predicate and the
    // copies have to share one set. It depends on lines being visited front to back, which makes
    // the first occurrence the one kept.
    std::erase_if(lines, [&](QStringView line) {
        if (seen.contains(line))
            return true;
        seen.insert(line);
        return false;
    });
    return joinLines(lines, text.size());
}

QString reverseText(const QString& text) {
    // Code point by code point: a surrogate pair is moved as one piece, a
    // lone surrogate as itself.
    const qsizetype size = text.size();
    QString out(size, Qt::Uninitialized);
    QChar* write = out.data();
    qsizetype i = size;
    // Reads backwards and writes forwards, with a pair's high unit still before its low one so
    // that it stays one character. A letter and its combining mark are separate code points and
    // are not kept together.
    while (i > 0) {
        const QChar last = text[i - 1];
        if (last.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate()) {
            *write++ = text[i - 2];
            *write++ = last;
            i -= 2;
        } else {
            *write++ = last;
            --i;
        }
    }
    return out;
}

} // namespace formatting_transforms

// The list is built on the first call, once even when threads race for it, and the same list is
// returned by reference from then on.
const QList<TransformDefinition>& formattingTransforms() {
    using namespace formatting_transforms;
    static const QList<TransformDefinition> transforms = [] {
        const TransformCategory category = TransformCategory::formatting;
        return QList<TransformDefinition>{
            makeLocalTransform(QStringLiteral("format.trim"), QStringLiteral("Trim Whitespace"),
                               QStringLiteral("Remove leading and trailing whitespace from each line"), category,
                               {QStringLiteral("trim"), QStringLiteral("strip"), QStringLiteral("whitespace")},
                               trimLines),
            makeLocalTransform(QStringLiteral("format.remove_extra_spaces"), QStringLiteral("Remove Extra Spaces"),
                               QStringLiteral("Collapse runs of spaces and tabs within each line to one"), category,
                               {QStringLiteral("extra"), QStringLiteral("spaces"), QStringLiteral("collapse"),
                                QStringLiteral("squeeze"), QStringLiteral("whitespace")},
                               removeExtraSpaces),
            makeLocalTransform(QStringLiteral("format.remove_blank_lines"), QStringLiteral("Remove Blank Lines"),
                               QStringLiteral("Remove all empty or whitespace-only lines"), category,
                               {QStringLiteral("blank"), QStringLiteral("empty"), QStringLiteral("remove lines")},
                               removeBlankLines),
            makeLocalTransform(QStringLiteral("format.normalize_line_endings"), QStringLiteral("Normalize Line Endings"),
                               QStringLiteral("Convert Windows (CRLF) and old-Mac (CR) line endings to LF"), category,
                               {QStringLiteral("crlf"), QStringLiteral("lf"), QStringLiteral("line endings"),
                                QStringLiteral("newlines"), QStringLiteral("eol"), QStringLiteral("unix")},
                               normalizeLineEndings),
            makeLocalTransform(QStringLiteral("format.strip_html"), QStringLiteral("Strip HTML Tags"),
                               QStringLiteral("Remove all HTML/XML tags, leaving the text content"), category,
                               {QStringLiteral("html"), QStringLiteral("tags"), QStringLiteral("strip"),
                                QStringLiteral("xml"), QStringLiteral("markup")},
                               stripHtmlTags),
            makeLocalTransform(QStringLiteral("format.unwrap"), QStringLiteral("Unwrap Text"),
                               QStringLiteral("Join wrapped lines within each paragraph into a single line"), category,
                               {QStringLiteral("unwrap"), QStringLiteral("rewrap"), QStringLiteral("join lines"),
                                QStringLiteral("paragraph"), QStringLiteral("reflow")},
                               unwrapText),
            makeLocalTransform(QStringLiteral("format.add_line_numbers"), QStringLiteral("Add Line Numbers"),
                               QStringLiteral("Prefix each line with its line number"), category,
                               {QStringLiteral("line numbers"), QStringLiteral("number lines"),
                                QStringLiteral("enumerate")},
                               addLineNumbers),
            makeLocalTransform(QStringLiteral("format.remove_line_numbers"), QStringLiteral("Remove Line Numbers"),
                               QStringLiteral("Strip a leading line number from each line"), category,
                               {QStringLiteral("line numbers"), QStringLiteral("unnumber"),
                                QStringLiteral("strip numbers")},
                               removeLineNumbers),
            makeLocalTransform(QStringLiteral("format.sort_lines"), QStringLiteral("Sort Lines A-Z"),
                               QStringLiteral("Sort all lines alphabetically (case-insensitive)"), category,
                               {QStringLiteral("sort"), QStringLiteral("alphabetical"), QStringLiteral("order"),
                                QStringLiteral("a-z")},
                               sortLines),
            makeLocalTransform(QStringLiteral("format.sort_lines_desc"), QStringLiteral("Sort Lines Z-A"),
                               QStringLiteral("Sort all lines reverse-alphabetically (case-insensitive)"), category,
                               {QStringLiteral("sort"), QStringLiteral("reverse"), QStringLiteral("descending"),
                                QStringLiteral("order"), QStringLiteral("z-a")},
                               sortLinesDescending),
            makeLocalTransform(QStringLiteral("format.dedupe_lines"), QStringLiteral("Deduplicate Lines"),
                               QStringLiteral("Remove duplicate lines, keeping the first occurrence"), category,
                               {QStringLiteral("dedupe"), QStringLiteral("duplicate"), QStringLiteral("unique"),
                                QStringLiteral("distinct")},
                               dedupeLines),
            makeLocalTransform(QStringLiteral("format.reverse"), QStringLiteral("Reverse Text"),
                               QStringLiteral("Reverse the order of all characters"), category,
                               {QStringLiteral("reverse"), QStringLiteral("backwards"), QStringLiteral("mirror"),
                                QStringLiteral("flip")},
                               reverseText),
        };
    }();
    return transforms;
}
