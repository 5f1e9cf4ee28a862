#include "state/captured_text_notifier.h"

CapturedTextNotifier::CapturedTextNotifier(QObject* parent) : StateNotifier(QString(), parent) {}

void CapturedTextNotifier::set(const QString& text) {
    // Capturing the same selection twice is no change.
    if (text != value())
        setValue(text);
}

void CapturedTextNotifier::clear() {
    set(QString());
}
