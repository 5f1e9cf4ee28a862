#pragma once

#include "ai/model_config.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class ApiKeyStore;
class ModelDiscoveryService;
class PricingCatalog;
class QLabel;
class QProgressBar;
class QPushButton;

// "Test connection": lists the provider's models afresh, merges the prices
// that came with them, and tells below the button how it went.
class TestConnectionButton final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ApiKeyStore& keys;
        ModelDiscoveryService& discovery;
        PricingCatalog& pricing;
    };

    TestConnectionButton(Dependencies deps, ModelConfig config, QWidget* parent = nullptr);

    void setConfig(const ModelConfig& config) { m_config = config; }

    // The text of a successful test that listed `count` models.
    static QString successText(qsizetype count);

    QPushButton* button() const { return m_button; }
    QLabel* resultLabel() const { return m_result; }
    bool isTesting() const { return m_testing; }

    QCoro::Task<> test();

Q_SIGNALS:
    // A test finished and its result is shown.
    void finished(bool success);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _show(bool success, const QString& text);
    void _applyTheme();

    Dependencies m_deps;
    ModelConfig m_config;
    QPushButton* m_button;
    QProgressBar* m_progress;
    QLabel* m_resultIcon;
    QLabel* m_result;
    bool m_testing = false;
    std::optional<bool> m_lastSuccess;
};
