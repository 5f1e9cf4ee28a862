#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <QString>
#include <QStringList>

// The eight developer tools, in catalogue order.
const QList<TransformDefinition>& developerTransforms();

// The tools' functions, for reuse and for tests. Malformed input (and output
// past the size limit) gives a failed result carrying a bracketed error text.
namespace developer_transform {

LocalResult jsonFormat(const QString& text);
LocalResult jsonMinify(const QString& text);
QString count(const QString& text);
QString loremIpsum(const QString& text);
QString extractUrls(const QString& text);
QString extractEmails(const QString& text);
LocalResult csvToJson(const QString& text);
LocalResult jsonToCsv(const QString& text);

// Rows of fields as read from CSV text (quotes, doubled quotes, any line ending).
QList<QStringList> parseCsv(const QString& text);

} // namespace developer_transform
