/*
 * Counts reads, and a write clears holder, so isHeldBy() is false afterwards.
 */
#include "fake_primary_selection.h"

QString FakePrimarySelection::text() {
    ++reads;
    return content;
}

void FakePrimarySelection::setText(const QString& text) {
    writes.append(text);
    content = text;
    holder.reset();
}
