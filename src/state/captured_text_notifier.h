#pragma once

#include "core/utils/state_notifier.h"

#include <QString>

// The text of the current palette use. The
// controller sets it to each capture, the palette replaces it as its working
// text changes, and the full window takes it once as its input.
class CapturedTextNotifier final : public StateNotifier<QString> {
    Q_OBJECT
public:
    explicit CapturedTextNotifier(QObject* parent = nullptr);

    // Replaces the text; observers hear of it only when it differs.
    void set(const QString& text);
    // Back to the empty text.
    void clear();
};
