#include "state/palette_working_text_notifier.h"

PaletteWorkingTextNotifier::PaletteWorkingTextNotifier(QObject* parent) : StateNotifier(QString(), parent) {}

void PaletteWorkingTextNotifier::set(const QString& text) {
    // Chain steps often reach a text the palette already shows; observers
    // would only rebuild for nothing.
    if (text != value())
        setValue(text);
}

void PaletteWorkingTextNotifier::clear() {
    set(QString());
}
