#pragma once

#include "desktop/app_actions.h"

#include <QCoroTask>
#include <QDialog>
#include <QMap>
#include <QPointer>
#include <functional>

class QLabel;
class QListWidget;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The section's name in the section list and the header: "General",
// "AI Models", "Transforms", "Hotkeys", "Usage & Costs".
QString preferencesCategoryLabel(PreferencesCategory category);
// Every section, in list order.
QList<PreferencesCategory> allPreferencesCategories();

// Makes the page of a section; null when this build has none (the section
// then shows an empty area).
using PreferencesPageFactory = std::function<QWidget*(PreferencesCategory category, QWidget* parent)>;

// The one preferences window: the section list on the left, the selected
// section's header and its page on the right. Pages apply every change at
// once, so there is no save or cancel; a page is made the first time its
// section is shown and kept while the window is open.
class PreferencesDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 600;
    static constexpr int kSidebarWidth = 220;

    PreferencesDialog(PreferencesCategory initial, PreferencesPageFactory pages, QWidget* parent = nullptr);

    PreferencesCategory category() const { return m_category; }
    void selectCategory(PreferencesCategory category);
    // The page of a section once it was shown, else null.
    QWidget* page(PreferencesCategory category) const { return m_pages.value(category); }

    QListWidget* sectionList() const { return m_sections; }
    QToolButton* closeButton() const { return m_close; }
    QLabel* header() const { return m_header; }

Q_SIGNALS:
    // The window was painted for the first time.
    void firstPainted();
    // A section was selected and its page is showing.
    void sectionShown(PreferencesCategory category);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _syncIcons();
    QWidget* _pageFor(PreferencesCategory category);

    PreferencesPageFactory m_factory;
    PreferencesCategory m_category;
    QListWidget* m_sections;
    QLabel* m_header;
    QToolButton* m_close;
    QStackedWidget* m_stack;
    QMap<PreferencesCategory, QWidget*> m_pages;
    QMap<PreferencesCategory, QScrollArea*> m_areas;
    bool m_painted = false;
};

// Makes the window `dialog` opens over take no input while the dialog is
// shown, and closes the dialog when that window is clicked.
class PreferencesBarrier final : public QObject {
    Q_OBJECT
public:
    PreferencesBarrier(QDialog* dialog, QWidget* behind);
    ~PreferencesBarrier() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QDialog> m_dialog;
    QPointer<QWidget> m_behind;
};

// Opens the window modally over `parent` at `initial` and completes when it
// closes. `onOpened` runs with the window right after it was shown.
QCoro::Task<void> showPreferencesDialog(QWidget* parent, PreferencesCategory initial, PreferencesPageFactory pages,
                                        std::function<void(PreferencesDialog*)> onOpened = {});
