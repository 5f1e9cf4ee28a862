#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <QString>

// The ten case-conversion transforms, in catalogue order.
const QList<TransformDefinition>& caseTransforms();

// The transforms' functions. Each takes the whole text as one piece (line
// breaks are ordinary whitespace) and never fails.
namespace case_transforms {

QString toUpperCase(const QString& text);
QString toLowerCase(const QString& text);
QString toTitleCase(const QString& text);
QString toSentenceCase(const QString& text);
QString toCamelCase(const QString& text);
QString toPascalCase(const QString& text);
QString toSnakeCase(const QString& text);
QString toKebabCase(const QString& text);
QString toConstantCase(const QString& text);
QString slugify(const QString& text);

} // namespace case_transforms
