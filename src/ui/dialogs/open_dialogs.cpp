/*
 * Collects the visible top-level dialogs with their parent depth, then rejects them from the
 * deepest up.
 */
#include "ui/dialogs/open_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <algorithm>

void closeOpenDialogs() {
    QList<QPair<int, QPointer<QDialog>>> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        int depth = 0;
        for (QWidget* w = dialog->parentWidget(); w; w = w->parentWidget())
            ++depth;
        open.append({depth, dialog});
    }
    std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Rejecting one dialog may hide or destroy another in the list, so each is checked again
    // through its QPointer.
    for (const auto& [depth, dialog] : std::as_const(open)) {
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}
