#pragma once

#include "ai/ai_provider.h"

#include <QWidget>

class ApiKeyController;
class ApiKeyStore;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// The API-key row of the provider panel: a hidden-text field filled with the
// stored key, an eye button, "Save" and "Clear", and the notes below.
class ApiKeyInput final : public QWidget {
    Q_OBJECT
public:
    ApiKeyInput(ApiKeyStore& store, AiProvider provider, QWidget* parent = nullptr);

    ApiKeyController& controller() const { return *m_controller; }
    QLineEdit* field() const { return m_field; }
    QAction* revealAction() const { return m_reveal; }
    QToolButton* saveButton() const { return m_save; }
    QToolButton* clearButton() const { return m_clear; }
    QPushButton* retryButton() const { return m_retry; }
    QLabel* noteLabel() const { return m_note; }
    QLabel* problemLabel() const { return m_problem; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _sync();
    void _applyTheme();

    ApiKeyController* m_controller;
    QLabel* m_caption;
    QProgressBar* m_progress;
    QWidget* m_row;
    QLineEdit* m_field;
    QAction* m_reveal;
    QToolButton* m_save;
    QToolButton* m_clear;
    QLabel* m_note;
    QLabel* m_problem;
    QPushButton* m_retry;
    bool m_revealed = false;
};
