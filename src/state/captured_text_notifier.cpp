#include "state/captured_text_notifier.h"

CapturedTextNotifier::CapturedTextNotifier(QObject* parent) : StateNotifier(QString(), parent) {}

void CapturedTextNotifier::set(const QString& text) {
    // The palette writes its working text back on every edit; telling observers
    // about unchanged text would only make them rebuild for nothing.
    if (text != value())
        setValue(text);
}

void CapturedTextNotifier::clear() {
    set(QString());
}
