#pragma once

#include <QProxyStyle>

class QWidget;

// The application's style: Fusion, which draws every stock control from the
// palette alone, with check boxes drawn in the scheme's colours (Fusion's
// box outline nearly disappears on a dark surface) and tooltip delays of the
// widgets' own. A widget given a
// delay through setToolTipDelay() shows its tooltip after that time instead
// of the platform's.
class AppStyle final : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// The tooltip of `widget` (for a list, its viewport) appears after `ms` milliseconds.
void setToolTipDelay(QWidget* widget, int ms);
