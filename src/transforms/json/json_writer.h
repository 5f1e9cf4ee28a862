#pragma once

#include "transforms/json/json_document.h"
#include "transforms/json/text_buffer.h"

#include <QString>
#include <QStringView>
#include <cstdint>

// JSON text out, in the exact layout the transforms promise (two-space indent
// or no whitespace, fixed escapes, fixed number forms). Nothing is recursive,
// so absurdly deep nesting cannot exhaust the stack.
namespace json_text {

enum class Layout { indented, compact };

// The text between the quotes of a JSON string: the double quote and backslash
// escaped, \b \t \n \f \r for those controls, \u00xx (lower case) for the other
// controls and for unpaired surrogates; everything else, non-ASCII included,
// as it stands.
void appendEscaped(TextBuffer& out, QStringView text);
void appendQuoted(TextBuffer& out, QStringView text);
QString escaped(QStringView text);

// Shortest text that reads back to the same double; see the .cpp for the form.
void appendNumber(TextBuffer& out, double value);
void appendNumber(TextBuffer& out, std::int64_t value);
void appendNumber(TextBuffer& out, std::uint64_t value);

// Writes one value of a document (with everything below it). `depth` is the
// indentation level the value starts at when it is nested in other output.
// Stops early once `out` has passed its limit.
void appendValue(TextBuffer& out, const Document& document, std::uint32_t node, Layout layout, int depth = 0);
QString write(const Document& document, Layout layout);

struct Reformatted {
    JsonStatus status = JsonStatus::invalid;
    QString text; // the output when status is ok
};

// Parses and writes in one go, without building a document: the same result
// as write(*Document::parse(text), layout) at a fraction of the memory. The
// output may not pass `outputLimit` code units (tooLarge otherwise); text
// nested deeper than the reader's limit fails before anything is written.
Reformatted reformat(QStringView text, Layout layout, qsizetype outputLimit = TextBuffer::kNoLimit);

} // namespace json_text
