#pragma once

#include "core/utils/state_notifier.h"

#include <QString>

// The text last captured from the source application. Only the capture writes
// it (and empties it once a result was delivered without the palette); the
// palette starts each use from it.
class CapturedTextNotifier final : public StateNotifier<QString> {
    Q_OBJECT
public:
    explicit CapturedTextNotifier(QObject* parent = nullptr);

    // Replaces the text; observers hear of it only when it differs.
    void set(const QString& text);
    // Back to the empty text.
    void clear();
};
