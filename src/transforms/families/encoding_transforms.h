#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <QString>

// The ten encoding and decoding transforms, in catalogue order.
const QList<TransformDefinition>& encodingTransforms();

// The transforms' functions, for reuse and for tests. The decoders report an
// input they cannot decode as a failed result carrying a bracketed error text.
namespace encoding_transform {

QString base64Encode(const QString& text);
LocalResult base64Decode(const QString& text);
QString urlEncode(const QString& text);
LocalResult urlDecode(const QString& text);
QString htmlEncode(const QString& text);
QString htmlDecode(const QString& text);
QString jsonStringEscape(const QString& text);
LocalResult jsonStringUnescape(const QString& text);
QString unicodeEscape(const QString& text);
LocalResult unicodeUnescape(const QString& text);

} // namespace encoding_transform
