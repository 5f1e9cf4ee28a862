#pragma once

class QWidget;

// The colour of a text as a role rather than a colour: the application style
// sheet selects on the widget's "tone" property (QLabel[tone="secondary"], …)
// and so follows a theme switch by itself.
enum class TextTone {
    normal,    // the surface's text colour
    secondary, // dimmer: captions, hints, details
    accent,    // the primary colour
    error,     // the error colour on a surface
    onError,   // text on an error container
    disabled,  // faded, for something that no longer applies
};

// Sets the tone and restyles the widget when it changed.
void setTextTone(QWidget* widget, TextTone tone);
TextTone textTone(const QWidget* widget);
