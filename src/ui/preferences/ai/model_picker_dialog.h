#pragma once

#include "ui/preferences/ai/model_picker_controller.h"

#include <QCoroTask>
#include <QDialog>
#include <optional>

class ModelPickerListModel;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The answer of the picker: a model, or none for "Clear" (back to the
// catalogue default). Closing without an answer changes nothing.
struct ModelPickerOutcome {
    std::optional<QString> model;
};

// Lists a provider's models for one tier: a search field that filters as the
// user types and offers the typed text as a custom id, the list with prices,
// and "Clear" / "Cancel".
class ModelPickerDialog final : public QDialog {
    Q_OBJECT
public:
    ModelPickerDialog(ModelPickerController& controller, QWidget* parent = nullptr);

    // Set once the user chose; none while open or after "Cancel".
    const std::optional<ModelPickerOutcome>& outcome() const { return m_outcome; }

    QLineEdit* searchField() const { return m_search; }
    QToolButton* refreshButton() const { return m_refresh; }
    QListView* list() const { return m_list; }
    QLabel* footer() const { return m_footer; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* problemLabel() const { return m_problem; }
    QLabel* errorLabel() const { return m_errorText; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Which part fills the list area: "loading", "list", "empty" or "error".
    QString shownPart() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _sync();
    void _applyTheme();
    void _pick(std::optional<QString> model);

    ModelPickerController& m_controller;
    ModelPickerListModel* m_model;
    QLineEdit* m_search;
    QToolButton* m_refresh;
    QStackedWidget* m_stack;
    QProgressBar* m_progress;
    QListView* m_list;
    QLabel* m_empty;
    QLabel* m_problem;
    QLabel* m_errorIcon;
    QLabel* m_errorText;
    QPushButton* m_retry;
    QLabel* m_footer;
    QPushButton* m_clear;
    QPushButton* m_cancel;
    QAction* m_searchIcon;
    std::optional<ModelPickerOutcome> m_outcome;
};

// Opens the picker modally over `parent`, starts discovery and resolves to
// the user's choice (none when closed without one).
QCoro::Task<std::optional<ModelPickerOutcome>> showModelPickerDialog(QWidget* parent, ModelDiscoveryService& discovery,
                                                                     PricingCatalog& pricing,
                                                                     ModelPickerRequest request);
