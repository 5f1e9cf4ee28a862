#pragma once

#include "core/utils/state_notifier.h"

#include <QString>

// The text the palette works on: the capture when the palette opens, then the
// output of the chain's current step. The palette is its only writer; the full
// window takes it once as its input when the palette hands over to it, and
// empties it after that.
class PaletteWorkingTextNotifier final : public StateNotifier<QString> {
    Q_OBJECT
public:
    explicit PaletteWorkingTextNotifier(QObject* parent = nullptr);

    // Replaces the text; observers hear of it only when it differs.
    void set(const QString& text);
    // Back to the empty text.
    void clear();
};
