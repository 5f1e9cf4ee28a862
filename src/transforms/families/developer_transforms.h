#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <QString>
#include <QStringList>

// The eight developer tools, in catalogue order.
const QList<TransformDefinition>& developerTransforms();

// The tools' functions, for reuse and for tests. None of them fails: malformed
// input gives a bracketed error text as the result.
namespace developer_transform {

QString jsonFormat(const QString& text);
QString jsonMinify(const QString& text);
QString count(const QString& text);
QString loremIpsum(const QString& text);
QString extractUrls(const QString& text);
QString extractEmails(const QString& text);
QString csvToJson(const QString& text);
QString jsonToCsv(const QString& text);

// Rows of fields as read from CSV text (quotes, doubled quotes, any line ending).
QList<QStringList> parseCsv(const QString& text);

} // namespace developer_transform
