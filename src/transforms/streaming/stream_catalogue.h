#pragma once

#include "transforms/streaming/stream_transform.h"

#include <QStringView>
#include <memory>

// The streamed form of the built-in local transform `id`, or none when it
// needs its whole input at once (sorting, JSON, title case, …).
std::unique_ptr<StreamTransform> makeStreamTransform(QStringView id);
