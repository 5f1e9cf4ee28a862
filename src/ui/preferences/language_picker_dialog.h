#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QSet>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;

// "Add language": a search field over the catalogue languages not chosen
// yet; choosing a row closes the dialog with its code.
class LanguagePickerDialog final : public QDialog {
    Q_OBJECT
public:
    LanguagePickerDialog(QSet<QString> chosenCodes, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }
    // The chosen code once accepted.
    const std::optional<QString>& chosenCode() const { return m_chosen; }

private:
    void _filter();

    QSet<QString> m_chosenCodes;
    QLineEdit* m_search;
    QListWidget* m_list;
    QLabel* m_empty;
    std::optional<QString> m_chosen;
};

QCoro::Task<std::optional<QString>> showLanguagePickerDialog(QWidget* parent, QSet<QString> chosenCodes);
