#pragma once

#include "ui/widgets/app_icons.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <functional>

class QLabel;
class QListWidget;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// One section of the preferences window.
struct PreferencesSection {
    // Names the section to callers ("general", "hotkeys", …).
    QString key;
    // Its name in the section list and the header.
    QString title;
    AppIcon icon;
};

// Makes the page of a section; null when this build has none (the section
// then shows an empty area).
using PreferencesPageFactory = std::function<QWidget*(const QString& section, QWidget* parent)>;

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

    // Opens at the section `initial` (the first one when it names none).
    PreferencesDialog(QList<PreferencesSection> sections, const QString& initial, PreferencesPageFactory pages,
                      QWidget* parent = nullptr);

    // The key of the section showing.
    const QString& category() const { return m_category; }
    void selectCategory(const QString& section);
    // The page of a section once it was shown, else null.
    QWidget* page(const QString& section) const { return m_pages.value(section); }
    const QList<PreferencesSection>& sections() const { return m_sectionInfo; }

    QListWidget* sectionList() const { return m_sections; }
    QToolButton* closeButton() const { return m_close; }
    QLabel* header() const { return m_header; }

Q_SIGNALS:
    // The window was painted for the first time.
    void firstPainted();
    // A section was selected and its page is showing.
    void sectionShown(const QString& section);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _syncIcons();
    QWidget* _pageFor(const PreferencesSection& section);
    const PreferencesSection* _section(const QString& key) const;

    QList<PreferencesSection> m_sectionInfo;
    PreferencesPageFactory m_factory;
    QString m_category;
    QListWidget* m_sections;
    QLabel* m_header;
    QToolButton* m_close;
    QStackedWidget* m_stack;
    QMap<QString, QWidget*> m_pages;
    QMap<QString, QScrollArea*> m_areas;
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
QCoro::Task<void> showPreferencesDialog(QWidget* parent, QList<PreferencesSection> sections, QString initial,
                                        PreferencesPageFactory pages,
                                        std::function<void(PreferencesDialog*)> onOpened = {});
