/*
 * Stores a widget's text tone in its dynamic property "tone", which the last rules of
 * appStyleSheet() match, and reads it back from there, so the property is the only state.
 */
#include "ui/theme/text_tone.h"

#include <QStyle>
#include <QWidget>

namespace {

const char* toneName(TextTone tone) {
    switch (tone) {
    case TextTone::normal:
        return "";
    case TextTone::secondary:
        return "secondary";
    case TextTone::accent:
        return "accent";
    case TextTone::error:
        return "error";
    case TextTone::onError:
        return "onError";
    case TextTone::disabled:
        return "disabled";
    }
    return "";
}

} // namespace

void setTextTone(QWidget* widget, TextTone tone) {
    if (!widget || textTone(widget) == tone)
        return;
    // An invalid QVariant removes the dynamic property, so no tone rule matches any more.
    if (tone == TextTone::normal)
        widget->setProperty("tone", QVariant());
    else
        widget->setProperty("tone", QString::fromLatin1(toneName(tone)));
    // Style sheets read properties when a widget is polished: polish again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        // A widget not yet polished skips this, as its first polish reads the property anyway.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

// A missing or unknown name reads as normal; the widget must not be null.
TextTone textTone(const QWidget* widget) {
    const QString name = widget->property("tone").toString();
    for (const TextTone tone :
         {TextTone::secondary, TextTone::accent, TextTone::error, TextTone::onError, TextTone::disabled})
        if (name == QLatin1String(toneName(tone)))
            return tone;
    return TextTone::normal;
}
