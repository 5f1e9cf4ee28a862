#pragma once

#include "core/models/model_tier.h"
#include "core/models/transform_definition.h"
#include "ui/editor/tier_menu_row.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <optional>

class AppSettingsNotifier;
class ModelConfigNotifier;
class QMenu;

// The compact tier chooser of the full window's app bar: a signal-strength
// icon, the label and a drop-down arrow. Filled and semi-bold while a tier
// override is set (the tier is locked), outlined and muted otherwise. Clicking
// opens a menu with one entry per TierChoice that sets (or clears) the
// override. It watches only the override field of the settings and the AI
// configuration.
class ModelTierSelector final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kToolTipDelayMs = 400;

    ModelTierSelector(AppSettingsNotifier& settings, ModelConfigNotifier& modelConfig, QWidget* parent = nullptr);

    // The transform highlighted in the navigator, or none.
    void setTransform(const std::optional<TransformDefinition>& transform);

    // The current override (locked tier), none for Auto.
    std::optional<ModelTier> tierOverride() const { return m_override; }
    bool isLocked() const { return m_override.has_value(); }
    // The menu while it is open, null otherwise.
    QMenu* openMenu() const { return m_menu; }

    // Opens the menu below the button (without waiting for it to close).
    void showMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // An entry was chosen (after the override was stored).
    void tierChosen(TierChoice choice);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void _onSettingsChanged();
    void _refresh();
    void _refreshMenu();
    void _choose(TierChoice choice);

    AppSettingsNotifier& m_settings;
    ModelConfigNotifier& m_modelConfig;
    std::optional<ModelTier> m_override;
    std::optional<ModelTier> m_transformTier;
    QPointer<QMenu> m_menu;
    QTimer m_toolTipDelay;
};
