#include "ui/theme/app_style.h"

#include <QStyleFactory>
#include <QWidget>

namespace {

constexpr char kDelayProperty[] = "toolTipDelayMs";

} // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay && widget) {
        bool ok = false;
        const int delay = widget->property(kDelayProperty).toInt(&ok);
        if (ok && delay >= 0)
            return delay;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void setToolTipDelay(QWidget* widget, int ms) {
    widget->setProperty(kDelayProperty, ms);
}
