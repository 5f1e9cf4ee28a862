#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <QString>

// The ten encoding and decoding transforms, in catalogue order.
const QList<TransformDefinition>& encodingTransforms();

// The transforms' functions, for reuse and for tests. None of them fails: an
// input that cannot be decoded gives a bracketed error text as the result.
namespace encoding_transform {

QString base64Encode(const QString& text);
QString base64Decode(const QString& text);
QString urlEncode(const QString& text);
QString urlDecode(const QString& text);
QString htmlEncode(const QString& text);
QString htmlDecode(const QString& text);
QString jsonStringEscape(const QString& text);
QString jsonStringUnescape(const QString& text);
QString unicodeEscape(const QString& text);
QString unicodeUnescape(const QString& text);

} // namespace encoding_transform
