#pragma once

#include "core/models/transform_definition.h"
#include "fuzz_input.h"
#include "transforms/transform_limits.h"

#include <QList>
#include <cstdio>
#include <cstdlib>

// Runs every transform of a family on the text and checks what must always
// hold: no crash, an output within the size limit (the transforms keep it by
// themselves; the executor's check after the fact is only a backstop), and a
// failure only ever carrying a bracketed error text.
inline void checkLocalFamily(const QList<TransformDefinition>& family, const QString& text) {
    for (const TransformDefinition& transform : family) {
        const LocalResult result = transform.apply(text);
        FUZZ_CHECK(result.text.size() <= transform_limits::outputLimit(text.size()));
        if (result.failed)
            FUZZ_CHECK(result.text.startsWith(QStringLiteral("[Error: ")) && result.text.endsWith(u']'));
    }
}
