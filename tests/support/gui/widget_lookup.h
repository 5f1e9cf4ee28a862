#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>

// Finding what the user sees in widget tests.

// The visible top-level dialog of type T, once it is shown (within 3 s); null otherwise.
template <typename T> T* openDialog() {
    T* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        },
        3000);
    return shown ? found : nullptr;
}

// The button under `root` that a screen reader announces as `name` and that is visible.
inline QAbstractButton* buttonNamed(QWidget* root, const QString& name) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->accessibleName() == name && button->isVisibleTo(root))
            return button;
    return nullptr;
}
