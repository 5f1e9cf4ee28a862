#include "ui/dialogs/outside_click_closer.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>

OutsideClickCloser::OutsideClickCloser(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {
    qApp->installEventFilter(this);
}

OutsideClickCloser::~OutsideClickCloser() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool OutsideClickCloser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !m_dialog || !m_dialog->isVisible())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QWidget* window = widget->window();
    // Clicks inside the dialog, and in pop-ups and dialogs it opened itself, are its own.
    for (QWidget* w = window; w; w = w->parentWidget()) {
        if (w == m_dialog)
            return false;
    }
    if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
        return false;
    m_dialog->reject();
    return true;
}
