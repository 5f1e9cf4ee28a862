#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <QString>

// The twelve formatting and cleanup transforms, in catalogue order.
const QList<TransformDefinition>& formattingTransforms();

// The transforms' functions. Unless a name says otherwise they work line by
// line, where a line is whatever lies between two line feeds (a carriage
// return before a line feed belongs to its line).
namespace formatting_transforms {

QString trimLines(const QString& text);
QString removeExtraSpaces(const QString& text);
QString removeBlankLines(const QString& text);
QString normalizeLineEndings(const QString& text);
QString stripHtmlTags(const QString& text);
QString unwrapText(const QString& text);
QString addLineNumbers(const QString& text);
// Add Line Numbers as the catalogue runs it: the size of the result is known
// from the number of lines, so a result past the output limit (see
// transform_limits.h) is refused before any of it is built.
LocalResult addLineNumbersWithinLimit(const QString& text);
QString removeLineNumbers(const QString& text);
QString sortLines(const QString& text);
QString sortLinesDescending(const QString& text);
QString dedupeLines(const QString& text);
QString reverseText(const QString& text);

} // namespace formatting_transforms
