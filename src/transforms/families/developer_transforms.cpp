#include "transforms/families/developer_transforms.h"
#include "transforms/families/local_family_builder.h"

#include "core/utils/ecma_text.h"
#include "transforms/json/json_document.h"
#include "transforms/json/json_writer.h"
#include "transforms/transform_limits.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <utility>

using json_text::Document;
using json_text::JsonStatus;
using json_text::TextBuffer;

namespace {

const QString kInvalidJson = QStringLiteral("[Error: invalid JSON input]");
const QString kNotArrayOfObjects = QStringLiteral("[Error: expected a JSON array of objects]");

const char* const kLoremParagraphs[] = {
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore "
    "magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo "
    "consequat.",
    "Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur "
    "sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum.",
    "Sed ut perspiciatis unde omnis iste natus error sit voluptatem accusantium doloremque laudantium, totam rem "
    "aperiam, eaque ipsa quae ab illo inventore veritatis et quasi architecto beatae vitae dicta sunt explicabo.",
    "Nemo enim ipsam voluptatem quia voluptas sit aspernatur aut odit aut fugit, sed quia consequuntur magni dolores "
    "eos qui ratione voluptatem sequi nesciunt. Neque porro quisquam est, qui dolorem ipsum quia dolor sit amet.",
};
constexpr int kDefaultParagraphs = 3;
constexpr int kMaxParagraphs = 50;

// Value of an ASCII digit or hexadecimal letter, or -1.
int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if ((c | 0x20) >= u'a' && (c | 0x20) <= u'f')
        return (c | 0x20) - u'a' + 10;
    return -1;
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiAlnum(char16_t c) {
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

// [A-Za-z0-9._%+-], the characters before the "@" of an address.
bool isLocalPart(char16_t c) {
    return isAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}

// [A-Za-z0-9.-], the characters of a domain.
bool isDomainPart(char16_t c) {
    return isAsciiAlnum(c) || c == u'.' || c == u'-';
}

// Ends a URL: white space, angle brackets, quotes, ")" and "]".
bool endsUrl(char16_t c) {
    return isEcmaWhitespace(c) || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u')' || c == u']';
}

bool startsWithIgnoringCase(QStringView text, qsizetype at, QLatin1StringView prefix) {
    return text.size() - at >= prefix.size() && text.mid(at, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// End of the domain and top-level part of an address whose domain starts at
// `from`, or -1. The domain is greedy, so the top-level part follows the last
// dot that has at least two letters after it.
qsizetype emailDomainEnd(QStringView text, qsizetype from) {
    qsizetype runEnd = from;
    while (runEnd < text.size() && isDomainPart(text[runEnd].unicode()))
        ++runEnd;
    for (qsizetype dot = runEnd - 3; dot > from; --dot) {
        if (text[dot] == u'.' && isAsciiLetter(text[dot + 1].unicode()) && isAsciiLetter(text[dot + 2].unicode())) {
            qsizetype end = dot + 3;
            while (end < runEnd && isAsciiLetter(text[end].unicode()))
                ++end;
            return end;
        }
    }
    return -1;
}

void appendCsvField(TextBuffer& out, QStringView value) {
    const bool quote = std::any_of(value.begin(), value.end(),
                                   [](QChar c) { return c == u',' || c == u'"' || c == u'\n' || c == u'\r'; });
    if (!quote) {
        out.put(value);
        return;
    }
    out.put(u'"');
    for (const QChar c : value) {
        if (c == u'"')
            out.put(u'"');
        out.put(c.unicode());
    }
    out.put(u'"');
}

// The text of one JSON value as a CSV cell (before CSV escaping).
void appendCsvValue(TextBuffer& out, const Document& document, std::uint32_t index) {
    const Document::Node& value = document.node(index);
    switch (value.kind) {
    case Document::Kind::null:
        return;
    case Document::Kind::string:
        appendCsvField(out, document.text(value));
        return;
    case Document::Kind::boolean:
    case Document::Kind::integer:
    case Document::Kind::unsignedInteger:
    case Document::Kind::floating:
    case Document::Kind::numberText:
    case Document::Kind::array:
    case Document::Kind::object:
        break;
    }
    TextBuffer cell;
    json_text::appendValue(cell, document, index, json_text::Layout::compact);
    appendCsvField(out, cell.take());
}

// One row of CSV fields, kept as one run of text and the end of each field,
// so a row of a million empty fields costs four bytes per field rather than a
// string object each.
class CsvRow final {
public:
    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    QStringView field(qsizetype index) const {
        const std::uint32_t begin = index == 0 ? 0 : m_ends[size_t(index) - 1];
        return QStringView(m_text.data() + begin, qsizetype(m_ends[size_t(index)] - begin));
    }
    QStringView current() const {
        const std::uint32_t begin = m_ends.empty() ? 0 : m_ends.back();
        return QStringView(m_text.data() + begin, qsizetype(m_text.size() - begin));
    }
    void append(QStringView text) { m_text.insert(m_text.end(), text.utf16(), text.utf16() + text.size()); }
    void append(char16_t unit) { m_text.push_back(unit); }
    void endField() { m_ends.push_back(std::uint32_t(m_text.size())); }
    void clear() {
        m_text.clear();
        m_ends.clear();
    }

private:
    std::vector<char16_t> m_text;
    std::vector<std::uint32_t> m_ends;
};

// Reads CSV code unit by code unit and hands over each row as it ends, so a
// large file is never held as a whole table. The handler answers false to stop.
template <typename RowHandler> void forEachCsvRow(QStringView text, RowHandler&& handleRow) {
    CsvRow row;
    bool quoted = false;
    const qsizetype n = text.size();
    const QStringView view(text);
    qsizetype i = 0;
    const auto endRow = [&] {
        row.endField();
        const bool more = handleRow(row); // the handler may take the row's storage
        row.clear();
        return more;
    };
    while (i < n) {
        if (quoted) {
            const qsizetype quote = text.indexOf(u'"', i);
            if (quote < 0) {
                row.append(view.mid(i)); // an unterminated quote runs to the end
                i = n;
                break;
            }
            row.append(view.mid(i, quote - i));
            if (quote + 1 < n && text[quote + 1] == u'"') {
                row.append(u'"');
                i = quote + 2;
            } else {
                quoted = false;
                i = quote + 1;
            }
            continue;
        }
        qsizetype end = i;
        while (end < n && text[end] != u'"' && text[end] != u',' && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        row.append(view.mid(i, end - i));
        i = end;
        if (i == n)
            break;
        const QChar c = text[i++];
        if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.endField();
        } else {
            if (c == u'\r' && i < n && text[i] == u'\n')
                ++i;
            if (!endRow())
                return;
        }
    }
    // A final line break does not start another (empty) row.
    if (!row.current().isEmpty() || !row.isEmpty())
        endRow();
}

LocalResult jsonFailure(JsonStatus status) {
    switch (status) {
    case JsonStatus::tooDeep:
        return LocalResult::failure(transform_limits::jsonTooDeepText());
    case JsonStatus::tooLarge:
        return LocalResult::failure(transform_limits::outputTooLargeText());
    case JsonStatus::ok:
    case JsonStatus::invalid:
        break;
    }
    return LocalResult::failure(kInvalidJson);
}

LocalResult reformatted(const QString& text, json_text::Layout layout) {
    json_text::Reformatted result = json_text::reformat(text, layout, transform_limits::outputLimit(text.size()));
    if (result.status != JsonStatus::ok)
        return jsonFailure(result.status);
    return LocalResult::success(std::move(result.text));
}

// Writes the JSON array of CSV to JSON (see csvToJson) into `out`; stops
// early once `out` passes its limit.
void writeCsvAsJson(QStringView text, TextBuffer& out) {
    // A byte-order mark before the header (as spreadsheet programs write
    // CSV) marks the encoding; it is not part of the first column's name.
    if (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1);
    bool haveHeader = false;
    CsvRow header;            // kept whole: the keys are views into it
    QList<QStringView> keys;  // distinct header names, in order
    QList<qsizetype> columns; // the column each key reads
    bool any = false;
    out.put(u'[');
    forEachCsvRow(text, [&](CsvRow& row) {
        if (!haveHeader) {
            // A repeated header name keeps its first place and reads its last column.
            haveHeader = true;
            header = std::move(row);
            QHash<QStringView, qsizetype> positions;
            for (qsizetype column = 0; column < header.size(); ++column) {
                const QStringView name = header.field(column);
                const auto found = positions.constFind(name);
                if (found != positions.constEnd()) {
                    columns[found.value()] = column;
                } else {
                    positions.insert(name, keys.size());
                    keys << name;
                    columns << column;
                }
            }
            return true;
        }
        if (row.size() == 1 && row.field(0).isEmpty())
            return true; // a blank line
        // Every member costs at least a line break, the indent, two pairs of
        // quotes and ": ": a short row under a wide header is checked before
        // the work, not after.
        if (out.wouldExceed(11 * keys.size() + 8)) {
            out.refuse();
            return false;
        }
        out.putAscii(any ? ",\n  {" : "\n  {", any ? 5 : 4);
        any = true;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            out.putAscii(k > 0 ? ",\n    " : "\n    ", k > 0 ? 6 : 5);
            json_text::appendQuoted(out, keys[k]);
            out.putAscii(": ", 2);
            json_text::appendQuoted(out, columns[k] < row.size() ? row.field(columns[k]) : QStringView());
        }
        keys.isEmpty() ? out.put(u'}') : out.putAscii("\n  }", 4);
        return !out.exceeded();
    });
    any ? out.putAscii("\n]", 2) : out.put(u']');
}

// Runs `write(TextBuffer&)` so that its output is never built past the size
// limit and large outputs are allocated once: a first attempt may use twice
// the input; an output larger than that is measured first (without keeping
// it), refused when it passes the limit, and otherwise written again into
// memory of exactly its size.
template <typename Write> LocalResult writtenWithinLimit(qsizetype inputSize, Write&& write) {
    const qsizetype limit = transform_limits::outputLimit(inputSize);
    const qsizetype firstTry = std::min(limit, std::max<qsizetype>(2 * inputSize, 4096));
    {
        TextBuffer out(firstTry, firstTry);
        write(out);
        if (!out.exceeded())
            return LocalResult::success(out.take());
    }
    if (firstTry == limit)
        return LocalResult::failure(transform_limits::outputTooLargeText());
    TextBuffer counter = TextBuffer::counter(limit);
    write(counter);
    if (counter.exceeded())
        return LocalResult::failure(transform_limits::outputTooLargeText());
    TextBuffer out(counter.total(), limit);
    write(out);
    return LocalResult::success(out.take());
}

} // namespace

namespace developer_transform {

LocalResult jsonFormat(const QString& text) {
    return reformatted(text, json_text::Layout::indented);
}

LocalResult jsonMinify(const QString& text) {
    return reformatted(text, json_text::Layout::compact);
}

QString count(const QString& text) {
    const qsizetype characters = codePointCount(text);
    qsizetype whitespace = 0;
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = isEcmaWhitespace(c.unicode());
        whitespace += space ? 1 : 0;
        words += !space && !inWord ? 1 : 0;
        inWord = !space;
    }
    // Every white-space character is a single code unit, so subtracting them
    // from the code point count leaves the code points of everything else.
    const qsizetype lines = text.isEmpty() ? 0 : text.count(u'\n') + 1;
    return QStringLiteral("Characters: %1\nCharacters (no spaces): %2\nWords: %3\nLines: %4")
        .arg(characters)
        .arg(characters - whitespace)
        .arg(words)
        .arg(lines);
}

QString loremIpsum(const QString& text) {
    // A whole integer: optional sign, optional "0x", then digits to the end.
    // Anything else ("2.5", "1e3", "5 paragraphs") asks for the default.
    const QString input = ecmaTrim(text);
    qsizetype at = 0;
    bool negative = false;
    if (at < input.size() && (input[at] == u'+' || input[at] == u'-'))
        negative = input[at++] == u'-';
    int base = 10;
    if (startsWithIgnoringCase(input, at, QLatin1StringView("0x"))) {
        base = 16;
        at += 2;
    }
    qint64 value = 0;
    const qsizetype digitsStart = at;
    for (; at < input.size(); ++at) {
        const int digit = digitValue(input[at].unicode());
        if (digit < 0 || digit >= base)
            break;
        value = std::min<qint64>(value * base + digit, kMaxParagraphs + 1);
    }
    int paragraphs = kDefaultParagraphs;
    if (at > digitsStart && at == input.size())
        paragraphs = int(std::clamp<qint64>(negative ? -value : value, 1, kMaxParagraphs));
    QStringList result;
    for (int k = 0; k < paragraphs; ++k)
        result << QString::fromLatin1(kLoremParagraphs[k % 4]);
    return result.join(QStringLiteral("\n\n"));
}

QString extractUrls(const QString& text) {
    TextBuffer out;
    const qsizetype n = text.size();
    bool first = true;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = text[i].unicode() | 0x20; // ASCII letters folded to lower case
        qsizetype prefix = 0;
        if (c == u'h') {
            if (startsWithIgnoringCase(text, i, QLatin1StringView("https://")))
                prefix = 8;
            else if (startsWithIgnoringCase(text, i, QLatin1StringView("http://")))
                prefix = 7;
        } else if (c == u'w' && startsWithIgnoringCase(text, i, QLatin1StringView("www."))) {
            prefix = 4;
        }
        qsizetype end = i + prefix;
        while (prefix > 0 && end < n && !endsUrl(text[end].unicode()))
            ++end;
        if (prefix == 0 || end == i + prefix) {
            ++i;
            continue;
        }
        if (!first)
            out.put(u'\n');
        first = false;
        out.put(QStringView(text).mid(i, end - i));
        i = end;
    }
    return out.take();
}

QString extractEmails(const QString& text) {
    TextBuffer out;
    const qsizetype n = text.size();
    bool first = true;
    for (qsizetype i = 0; i < n;) {
        if (!isLocalPart(text[i].unicode())) {
            ++i;
            continue;
        }
        // Every start inside this run reaches the same end, so one check
        // decides for the whole run.
        qsizetype at = i;
        while (at < n && isLocalPart(text[at].unicode()))
            ++at;
        const qsizetype end = at < n && text[at] == u'@' ? emailDomainEnd(text, at + 1) : -1;
        if (end < 0) {
            i = at + 1;
            continue;
        }
        if (!first)
            out.put(u'\n');
        first = false;
        out.put(QStringView(text).mid(i, end - i));
        i = end;
    }
    return out.take();
}

QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> rows;
    forEachCsvRow(text, [&rows](const CsvRow& row) {
        QStringList fields;
        for (qsizetype i = 0; i < row.size(); ++i)
            fields << row.field(i).toString();
        rows.append(fields);
        return true;
    });
    return rows;
}

LocalResult csvToJson(const QString& text) {
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return isEcmaWhitespace(c.unicode()); }))
        return LocalResult::success(QStringLiteral("[]"));
    return writtenWithinLimit(text.size(), [&text](TextBuffer& out) { writeCsvAsJson(text, out); });
}

LocalResult jsonToCsv(const QString& text) {
    Document::ReadResult read = Document::read(text);
    if (!read.document)
        return jsonFailure(read.status);
    const Document& document = *read.document;
    const Document::Node& array = document.node(Document::root());
    if (array.kind != Document::Kind::array)
        return LocalResult::failure(kNotArrayOfObjects);

    // Columns in the order their keys are first met.
    QList<QStringView> columns;
    QHash<QStringView, qsizetype> columnOf;
    for (std::uint32_t e = 0; e < array.count; ++e) {
        const Document::Node& element = document.node(document.element(array, e));
        if (element.kind != Document::Kind::object)
            continue;
        for (std::uint32_t m = 0; m < element.count; ++m) {
            const QStringView key = document.key(document.member(element, m));
            if (!columnOf.contains(key)) {
                columnOf.insert(key, columns.size());
                columns << key;
            }
        }
    }

    constexpr std::uint32_t missing = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> cells(size_t(columns.size()), missing);
    return writtenWithinLimit(text.size(), [&](TextBuffer& out) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                out.put(u',');
            appendCsvField(out, columns[c]);
        }
        for (std::uint32_t e = 0; e < array.count && !out.exceeded(); ++e) {
            // Every line holds at least its separators: many rows under many
            // columns are refused before the work, not after.
            if (out.wouldExceed(qsizetype(cells.size()) + 1)) {
                out.refuse();
                return;
            }
            out.put(u'\n');
            const std::uint32_t elementIndex = document.element(array, e);
            const Document::Node& element = document.node(elementIndex);
            std::fill(cells.begin(), cells.end(), missing);
            if (element.kind == Document::Kind::object) {
                for (std::uint32_t m = 0; m < element.count; ++m) {
                    const Document::Member& member = document.member(element, m);
                    cells[size_t(columnOf.value(document.key(member)))] = member.value;
                }
            }
            for (size_t c = 0; c < cells.size(); ++c) {
                if (c > 0)
                    out.put(u',');
                if (cells[c] != missing)
                    appendCsvValue(out, document, cells[c]);
            }
        }
    });
}

} // namespace developer_transform

const QList<TransformDefinition>& developerTransforms() {
    using namespace developer_transform;
    const LocalFamilyBuilder make(TransformCategory::developer);
    static const QList<TransformDefinition> transforms = {
        make("dev.json_format", "JSON Format", "Pretty-print JSON with indentation",
             {"json", "format", "pretty", "beautify", "indent"}, jsonFormat),
        make("dev.json_minify", "JSON Minify", "Compact JSON onto a single line, removing whitespace",
             {"json", "minify", "compact", "compress", "uglify"}, jsonMinify),
        make("dev.count", "Count Characters / Words / Lines", "Report character, word and line counts for the text",
             {"count", "characters", "words", "lines", "length", "stats"}, count),
        make("dev.lorem_ipsum", "Generate Lorem Ipsum",
             "Generate placeholder text (enter a number to pick how many paragraphs)",
             {"lorem", "ipsum", "placeholder", "dummy", "filler"}, loremIpsum),
        make("dev.extract_urls", "Extract URLs", "List every URL found in the text, one per line",
             {"extract", "urls", "links", "http"}, extractUrls),
        make("dev.extract_emails", "Extract Emails", "List every email address found in the text, one per line",
             {"extract", "emails", "addresses", "mail"}, extractEmails),
        make("dev.csv_to_json", "CSV to JSON", "Convert CSV (with a header row) to a JSON array of objects",
             {"csv", "json", "convert", "table"}, csvToJson),
        make("dev.json_to_csv", "JSON to CSV", "Convert a JSON array of objects to CSV with a header row",
             {"json", "csv", "convert", "table"}, jsonToCsv),
    };
    return transforms;
}
