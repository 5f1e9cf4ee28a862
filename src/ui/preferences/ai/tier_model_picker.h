#pragma once

#include "ai/model_config.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class ApiKeyStore;
class ModelDiscoveryService;
class PricingCatalog;
class QLabel;
class QPushButton;

// One tier's model: a field-like button showing the model (or "Select a
// model…") that opens the model picker, and a notice when the model's cost
// cannot be tracked.
class TierModelPicker final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ApiKeyStore& keys;
        ModelDiscoveryService& discovery;
        PricingCatalog& pricing;
    };

    TierModelPicker(Dependencies deps, ModelTier tier, ModelConfig config,
                    std::function<void(const ModelConfig&)> onChanged, QWidget* parent = nullptr);

    void setConfig(const ModelConfig& config);

    QPushButton* fieldButton() const { return m_field; }
    QLabel* pricingNotice() const { return m_notice; }
    // The model shown; empty when none.
    QString shownModel() const;

    // Opens the picker and stores the choice.
    QCoro::Task<> openPicker();

protected:
    void changeEvent(QEvent* event) override;

private:
    void _sync();

    Dependencies m_deps;
    ModelTier m_tier;
    ModelConfig m_config;
    std::function<void(const ModelConfig&)> m_onChanged;
    QPushButton* m_field;
    QWidget* m_noticeRow;
    QLabel* m_noticeIcon;
    QLabel* m_notice;
    bool m_open = false;
};
