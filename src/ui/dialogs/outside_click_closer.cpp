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
    // Only a click on the window the dialog opens over is "outside": another
    // dialog shown meanwhile (an update result, say) keeps its own clicks.
    QWidget* owner = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
    if (window != owner)
        return false;
    m_dialog->reject();
    return true;
}
