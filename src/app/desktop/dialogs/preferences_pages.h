#pragma once

#include "ui/preferences/preferences_dialog.h"

#include <QList>
#include <functional>

struct DesktopDialogsContext;
class QWidget;

// One page of the preferences window: its section (key, title, icon) and how
// it is made from what the application holds. A new page is a view of its
// own and one row in the list of pages.
struct PreferencesPage {
    PreferencesSection section;
    std::function<QWidget*(const DesktopDialogsContext& context, QWidget* parent)> make;
};

// Every page, in list order: "General", "AI Models", "Transforms",
// "Hotkeys", "Usage & Costs".
const QList<PreferencesPage>& preferencesPages();
