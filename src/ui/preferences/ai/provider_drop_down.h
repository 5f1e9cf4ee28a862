#pragma once

#include "ai/ai_provider.h"

#include <QWidget>
#include <functional>

class QComboBox;

// "AI Provider" and a drop-down of every provider, in their order.
class ProviderDropDown final : public QWidget {
    Q_OBJECT
public:
    ProviderDropDown(AiProvider active, std::function<void(AiProvider)> onChosen, QWidget* parent = nullptr);

    void setActive(AiProvider provider);
    QComboBox* comboBox() const { return m_combo; }

private:
    QComboBox* m_combo;
    std::function<void(AiProvider)> m_onChosen;
};
