#include "transforms/families/formatting_transforms.h"
#include "transforms/families/local_family_builder.h"

#include "core/utils/ecma_text.h"
#include "transforms/transform_limits.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Calls visit(line) for every line; a text always has at least one line.
template <typename Visit> void forEachLine(QStringView text, Visit&& visit) {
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

// ECMAScript white space, with the common ASCII case decided in line.
bool isBlank(char16_t unit) {
    if (unit < 0x80)
        return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    return isEcmaWhitespace(unit);
}

QStringView trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && isBlank(text[end - 1].unicode()))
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

// Writes the lines that `map` keeps (it answers the line to write, or nothing
// to drop it), joined with line feeds, without holding a list of lines: a text
// of a million empty lines costs no more than the text itself.
template <typename Map> QString mapLines(QStringView text, Map&& map) {
    QString out;
    out.reserve(text.size());
    bool first = true;
    forEachLine(text, [&](QStringView line) {
        const std::optional<QStringView> kept = map(line);
        if (!kept)
            return;
        if (!first)
            out += u'\n';
        out += *kept;
        first = false;
    });
    return out;
}

// Decimal digits of a line count, the width every line number is padded to.
int numberWidth(qsizetype lineCount) {
    int width = 1;
    for (qsizetype rest = lineCount; rest >= 10; rest /= 10)
        ++width;
    return width;
}

// Where every line starts, plus one past the end of the text as if it ended
// with a line feed, so that line i spans [starts[i], starts[i + 1] - 1).
template <typename Offset> std::vector<Offset> lineStarts(QStringView text) {
    std::vector<Offset> starts;
    starts.reserve(text.count(u'\n') + 2);
    starts.push_back(0);
    const QChar* data = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (data[i] == u'\n')
            starts.push_back(Offset(i + 1));
    }
    starts.push_back(Offset(text.size() + 1));
    return starts;
}

// A line's sort key: its lower-cased text. ASCII lines are folded as they are
// read, straight from the text; only lines with other characters are
// lower-cased ahead, into a buffer of their own.
struct FoldedKey {
    const char16_t* units;
    qsizetype size;
    bool foldAscii;

    char16_t unitAt(qsizetype i) const {
        const char16_t unit = units[i];
        return foldAscii && unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
    }
};

// The keys of every line of `text` (line i spans [starts[i], starts[i + 1] - 1)).
// Holds the lower-cased copies of the lines that are not plain ASCII, never a
// lower-cased copy of the whole text.
template <typename Offset> class LineKeys {
public:
    LineKeys(const QString& text, const std::vector<Offset>& starts) : m_text(text), m_starts(starts) {
        const std::size_t lineCount = starts.size() - 1;
        // Lines that need the Unicode tables are lower-cased in batches, joined
        // by line feeds: lower-casing keeps every line feed, and no case rule
        // (final sigma included) looks across one, so each line comes out as
        // it would alone. A batch holds a few hundred thousand code units.
        constexpr qsizetype kBatchUnits = qsizetype(1) << 18;
        QString batch;
        std::vector<std::size_t> batchLines;
        auto lowerBatch = [&] {
            if (batchLines.empty())
                return;
            const QString lowered = ecmaToLower(batch);
            qsizetype from = 0;
            for (const std::size_t line : batchLines) {
                qsizetype to = lowered.indexOf(u'\n', from);
                if (to < 0)
                    to = lowered.size();
                if (m_ownKeyOf.empty())
                    m_ownKeyOf.assign(lineCount, kNoOwnKey);
                m_ownKeyOf[line] = std::uint32_t(m_ownKeys.size());
                m_ownKeys.push_back({Offset(m_lowered.size()), Offset(to - from)});
                m_lowered += QStringView(lowered).mid(from, to - from);
                from = to + 1;
            }
            batch.clear();
            batchLines.clear();
        };
        const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
        for (std::size_t line = 0; line < lineCount; ++line) {
            const qsizetype start = qsizetype(starts[line]);
            const qsizetype length = qsizetype(starts[line + 1]) - 1 - start;
            const bool ascii = std::all_of(data + start, data + start + length, [](char16_t c) { return c < 0x80; });
            if (ascii)
                continue;
            if (!batchLines.empty())
                batch += u'\n';
            batch += QStringView(data + start, length);
            batchLines.push_back(line);
            if (batch.size() >= kBatchUnits)
                lowerBatch();
        }
        lowerBatch();
        m_lowered.squeeze();
    }

    FoldedKey keyOf(std::size_t line) const {
        if (!m_ownKeyOf.empty() && m_ownKeyOf[line] != kNoOwnKey) {
            const OwnKey& own = m_ownKeys[m_ownKeyOf[line]];
            return {reinterpret_cast<const char16_t*>(m_lowered.utf16()) + qsizetype(own.start), qsizetype(own.length),
                    false};
        }
        const qsizetype start = qsizetype(m_starts[line]);
        return {reinterpret_cast<const char16_t*>(m_text.utf16()) + start, qsizetype(m_starts[line + 1]) - 1 - start,
                true};
    }

private:
    struct OwnKey {
        Offset start;
        Offset length;
    };
    static constexpr std::uint32_t kNoOwnKey = std::numeric_limits<std::uint32_t>::max();

    const QString& m_text;
    const std::vector<Offset>& m_starts;
    QString m_lowered;                     // the lower-cased lines that are not plain ASCII, one after the other
    std::vector<OwnKey> m_ownKeys;         // where each of them is
    std::vector<std::uint32_t> m_ownKeyOf; // per line: its entry in m_ownKeys, or kNoOwnKey (empty: no such line)
};

// Offsets are 32-bit for any text of realistic size, which halves the memory
// the sort walks through; larger texts use full-width offsets.
template <typename Offset> QString sortLinesWith(const QString& text, bool descending) {
    const std::vector<Offset> starts = lineStarts<Offset>(text);
    const std::size_t lineCount = starts.size() - 1;

    const LineKeys<Offset> keys(text, starts);
    auto keyOf = [&](std::size_t line) { return keys.keyOf(line); };

    // The keys are sorted a few code units at a time, like a radix sort from
    // the most significant end: every entry carries the next five units of its
    // key (zero past the end) and how many units of the key remain (6 meaning
    // "more than five"). Sorting by that pair is a plain integer comparison;
    // only runs that still tie and have more to compare are read again, five
    // units deeper. Each line is therefore read once per level it ties on
    // rather than once per comparison, which keeps a sort of long lines with
    // shared beginnings (logs, paths) fast. When the five units are equal the
    // shorter remainder is a prefix of the longer one, so it rightly comes first.
    struct Entry {
        std::uint64_t head;
        std::uint32_t next;
        Offset line;
    };
    std::vector<Entry> entries(lineCount);
    constexpr qsizetype kUnitsPerLevel = 5;
    constexpr std::uint32_t kMoreRemain = kUnitsPerLevel + 1;
    auto loadDigit = [&](Entry& entry, qsizetype depth) {
        const FoldedKey key = keyOf(entry.line);
        auto unitAt = [&](qsizetype k) -> std::uint64_t { return depth + k < key.size ? key.unitAt(depth + k) : 0u; };
        entry.head = (unitAt(0) << 48) | (unitAt(1) << 32) | (unitAt(2) << 16) | unitAt(3);
        const qsizetype remaining = key.size - depth;
        entry.next =
            std::uint32_t(unitAt(4) << 16) | (remaining > kUnitsPerLevel ? kMoreRemain : std::uint32_t(remaining));
    };
    auto ascending = [](const Entry& a, const Entry& b) {
        return a.head != b.head ? a.head < b.head : a.next < b.next;
    };
    auto descendingOrder = [](const Entry& a, const Entry& b) {
        return a.head != b.head ? a.head > b.head : a.next > b.next;
    };
    // Stable at every level, so equal lines keep the order they were written in.
    auto sortRange = [&](std::size_t begin, std::size_t end) {
        const auto first = entries.begin() + std::ptrdiff_t(begin);
        const auto last = entries.begin() + std::ptrdiff_t(end);
        if (descending) {
            if (!std::is_sorted(first, last, descendingOrder))
                std::stable_sort(first, last, descendingOrder);
        } else if (!std::is_sorted(first, last, ascending)) {
            std::stable_sort(first, last, ascending);
        }
    };

    struct Range {
        std::size_t begin;
        std::size_t end;
        qsizetype depth;
    };
    std::vector<Range> pending;
    auto queueTies = [&](std::size_t begin, std::size_t end, qsizetype depth) {
        for (std::size_t i = begin; i < end;) {
            std::size_t j = i + 1;
            while (j < end && entries[j].head == entries[i].head && entries[j].next == entries[i].next)
                ++j;
            if (j - i > 1 && (entries[i].next & 0xFFFF) == kMoreRemain)
                pending.push_back({i, j, depth + kUnitsPerLevel});
            i = j;
        }
    };

    for (std::size_t i = 0; i < lineCount; ++i) {
        entries[i].line = Offset(i);
        loadDigit(entries[i], 0);
    }
    sortRange(0, lineCount);
    queueTies(0, lineCount, 0);
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        for (std::size_t i = range.begin; i < range.end; ++i)
            loadDigit(entries[i], range.depth);
        sortRange(range.begin, range.end);
        queueTies(range.begin, range.end, range.depth);
    }

    QString out(text.size(), Qt::Uninitialized);
    QChar* write = out.data();
    const QChar* source = text.constData();
    for (std::size_t i = 0; i < lineCount; ++i) {
        if (i > 0)
            *write++ = u'\n';
        const qsizetype start = qsizetype(starts[entries[i].line]);
        const qsizetype length = qsizetype(starts[entries[i].line + 1]) - 1 - start;
        std::copy_n(source + start, length, write);
        write += length;
    }
    return out;
}

// ASCII text of many short lines (a list of words, a column of numbers, empty
// lines) is sorted through one 32-bit start per line, compared in place with
// ASCII case folding; ties fall back to the order of the lines, which keeps
// the sort stable without the extra buffer of a stable sort. The general path
// keeps about 20 bytes per line, several times such a text.
bool isShortLinedAscii(QStringView text) {
    constexpr qsizetype kShortLine = 16;
    qsizetype lines = 1;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
        lines += c == u'\n' ? 1 : 0;
    }
    return text.size() < qsizetype(std::numeric_limits<std::uint32_t>::max()) && text.size() < lines * kShortLine;
}

QString sortShortAsciiLines(const QString& text, bool descending) {
    const char16_t* const data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    std::vector<std::uint32_t> starts;
    starts.reserve(size_t(text.count(u'\n') + 1));
    starts.push_back(0);
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == u'\n')
            starts.push_back(std::uint32_t(i + 1));
    }
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    // Compares two lines by their lower-cased units; a line that ends first is smaller.
    const auto compare = [&](std::uint32_t a, std::uint32_t b) {
        for (qsizetype i = a, j = b;; ++i, ++j) {
            const bool endA = i == size || data[i] == u'\n';
            const bool endB = j == size || data[j] == u'\n';
            if (endA || endB)
                return endA == endB ? 0 : (endA ? -1 : 1);
            const char16_t x = fold(data[i]);
            const char16_t y = fold(data[j]);
            if (x != y)
                return x < y ? -1 : 1;
        }
    };
    std::sort(starts.begin(), starts.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int order = compare(a, b);
        if (order != 0)
            return descending ? order > 0 : order < 0;
        return a < b; // equal lines keep the order they were written in, as on the general path
    });
    QString out(size, Qt::Uninitialized);
    char16_t* write = reinterpret_cast<char16_t*>(out.data());
    for (size_t k = 0; k < starts.size(); ++k) {
        if (k > 0)
            *write++ = u'\n';
        for (qsizetype i = starts[k]; i < size && data[i] != u'\n'; ++i)
            *write++ = data[i];
    }
    return out;
}

QString sortLinesImpl(const QString& text, bool descending) {
    if (isShortLinedAscii(text))
        return sortShortAsciiLines(text, descending);
    if (text.size() < qsizetype(std::numeric_limits<std::uint32_t>::max()))
        return sortLinesWith<std::uint32_t>(text, descending);
    return sortLinesWith<std::uint64_t>(text, descending);
}

} // namespace

namespace formatting_transforms {

QString trimLines(const QString& text) {
    return mapLines(text, [](QStringView line) { return std::optional<QStringView>(trimmed(line)); });
}

QString removeExtraSpaces(const QString& text) {
    // Line feeds are never part of a run, so the whole text can be scanned at once.
    QString out(text.size(), Qt::Uninitialized);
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

QString removeBlankLines(const QString& text) {
    return mapLines(text, [](QStringView line) {
        return trimmed(line).isEmpty() ? std::nullopt : std::optional<QStringView>(line);
    });
}

QString normalizeLineEndings(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* write = out.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            *write++ = u'\n';
            if (i + 1 < size && text[i + 1] == u'\n')
                ++i;
        } else {
            *write++ = c;
        }
    }
    out.resize(write - out.constData());
    return out;
}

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

QString unwrapText(const QString& text) {
    const QStringView view(text);
    const qsizetype size = view.size();
    QString out;
    out.reserve(size);
    bool anyParagraph = false;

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
    const int width = numberWidth(lineCount);

    // The result size is known up front, so it is written in place.
    QString out(text.size() + lineCount * (width + 2), Qt::Uninitialized);
    QChar* write = out.data();
    // The number, right-aligned, is counted up in place rather than formatted
    // for every line.
    QChar number[24];
    std::fill_n(number, width, QChar{u' '});
    bool first = true;
    forEachLine(text, [&](QStringView line) {
        if (!first)
            *write++ = u'\n';
        first = false;
        for (int digit = width - 1;; --digit) {
            if (number[digit] == u'9') {
                number[digit] = u'0';
                continue;
            }
            number[digit] = number[digit] == u' ' ? QChar{u'1'} : QChar{char16_t(number[digit].unicode() + 1)};
            break;
        }
        write = std::copy_n(number, width, write);
        *write++ = u'.';
        *write++ = u' ';
        std::copy_n(line.data(), line.size(), write);
        write += line.size();
    });
    return out;
}

LocalResult addLineNumbersWithinLimit(const QString& text) {
    const qsizetype lineCount = text.count(u'\n') + 1;
    const qsizetype resultSize = text.size() + lineCount * (numberWidth(lineCount) + 2);
    if (resultSize > transform_limits::outputLimit(text.size()))
        return LocalResult::failure(transform_limits::outputTooLargeText());
    return LocalResult::success(addLineNumbers(text));
}

QString removeLineNumbers(const QString& text) {
    return mapLines(
        text, [](QStringView line) { return std::optional<QStringView>(line.mid(lineNumberPrefixLength(line))); });
}

QString sortLines(const QString& text) {
    return sortLinesImpl(text, false);
}

QString sortLinesDescending(const QString& text) {
    return sortLinesImpl(text, true);
}

QString dedupeLines(const QString& text) {
    // Only distinct lines are remembered, so many repeats cost nothing.
    QSet<QStringView> seen;
    return mapLines(text, [&](QStringView line) {
        if (seen.contains(line))
            return std::optional<QStringView>();
        seen.insert(line);
        return std::optional<QStringView>(line);
    });
}

QString reverseText(const QString& text) {
    // Code point by code point: a surrogate pair is moved as one piece, a
    // lone surrogate as itself.
    const qsizetype size = text.size();
    QString out(size, Qt::Uninitialized);
    QChar* write = out.data();
    qsizetype i = size;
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

const QList<TransformDefinition>& formattingTransforms() {
    using namespace formatting_transforms;
    static const QList<TransformDefinition> transforms = [] {
        const LocalFamilyBuilder local(TransformCategory::formatting);
        return QList<TransformDefinition>{
            local("format.trim", "Trim Whitespace", "Remove leading and trailing whitespace from each line",
                  {"trim", "strip", "whitespace"}, trimLines),
            local("format.remove_extra_spaces", "Remove Extra Spaces",
                  "Collapse runs of spaces and tabs within each line to one",
                  {"extra", "spaces", "collapse", "squeeze", "whitespace"}, removeExtraSpaces),
            local("format.remove_blank_lines", "Remove Blank Lines", "Remove all empty or whitespace-only lines",
                  {"blank", "empty", "remove lines"}, removeBlankLines),
            local("format.normalize_line_endings", "Normalize Line Endings",
                  "Convert Windows (CRLF) and old-Mac (CR) line endings to LF",
                  {"crlf", "lf", "line endings", "newlines", "eol", "unix"}, normalizeLineEndings),
            local("format.strip_html", "Strip HTML Tags", "Remove all HTML/XML tags, leaving the text content",
                  {"html", "tags", "strip", "xml", "markup"}, stripHtmlTags),
            local("format.unwrap", "Unwrap Text", "Join wrapped lines within each paragraph into a single line",
                  {"unwrap", "rewrap", "join lines", "paragraph", "reflow"}, unwrapText),
            local("format.add_line_numbers", "Add Line Numbers", "Prefix each line with its line number",
                  {"line numbers", "number lines", "enumerate"}, addLineNumbersWithinLimit),
            local("format.remove_line_numbers", "Remove Line Numbers", "Strip a leading line number from each line",
                  {"line numbers", "unnumber", "strip numbers"}, removeLineNumbers),
            local("format.sort_lines", "Sort Lines A-Z", "Sort all lines alphabetically (case-insensitive)",
                  {"sort", "alphabetical", "order", "a-z"}, sortLines),
            local("format.sort_lines_desc", "Sort Lines Z-A",
                  "Sort all lines reverse-alphabetically (case-insensitive)",
                  {"sort", "reverse", "descending", "order", "z-a"}, sortLinesDescending),
            local("format.dedupe_lines", "Deduplicate Lines", "Remove duplicate lines, keeping the first occurrence",
                  {"dedupe", "duplicate", "unique", "distinct"}, dedupeLines),
            local("format.reverse", "Reverse Text", "Reverse the order of all characters",
                  {"reverse", "backwards", "mirror", "flip"}, reverseText),
        };
    }();
    return transforms;
}
