#pragma once

#include "ai/model_config.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

// The server-address row of the provider panel: a field starting with the
// user's override, "Save" (and Enter) to store it, and a help line.
class BaseUrlInput final : public QWidget {
    Q_OBJECT
public:
    // The example shown to providers without a default address.
    static constexpr const char* kExampleUrl = "https://api.example.com/v1";

    BaseUrlInput(ModelConfig config, std::function<void(const ModelConfig&)> onChanged, QWidget* parent = nullptr);

    // A newer configuration of the same provider; the typed text stays while edited.
    void setConfig(const ModelConfig& config);

    // Why `text` cannot be a server address; none when it can (blank text
    // clears the override and is fine).
    static std::optional<QString> validate(const QString& text);
    // The help line under the field for `provider`.
    static QString helpText(AiProvider provider);

    QLineEdit* field() const { return m_field; }
    QToolButton* saveButton() const { return m_save; }
    QLabel* helpLabel() const { return m_help; }
    QLabel* problemLabel() const { return m_problem; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void _save();
    void _applyTheme();

    ModelConfig m_config;
    std::function<void(const ModelConfig&)> m_onChanged;
    QLineEdit* m_field;
    QToolButton* m_save;
    QLabel* m_help;
    QLabel* m_problem;
    bool m_edited = false;
};
