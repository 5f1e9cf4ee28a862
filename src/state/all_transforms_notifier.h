#pragma once

#include "core/models/transform_definition.h"
#include "core/utils/state_notifier.h"
#include "transforms/transform_registry.h"

#include <QList>
#include <QStringList>

class AppSettingsNotifier;
class CustomPresetsNotifier;
class UserCommandsNotifier;

// The built-ins, then the custom presets, then the translation favourites,
// then the user's own commands. Recomputed when the presets or the commands
// change or when the favourites list changes (other settings changes leave
// it alone).
class AllTransformsNotifier final : public StateNotifier<QList<TransformDefinition>> {
    Q_OBJECT
public:
    AllTransformsNotifier(const TransformRegistry& registry, CustomPresetsNotifier& presets,
                          AppSettingsNotifier& settings, UserCommandsNotifier& commands, QObject* parent = nullptr);

private:
    void recompute();
    const TransformRegistry& m_registry;
    CustomPresetsNotifier& m_presets;
    AppSettingsNotifier& m_settings;
    UserCommandsNotifier& m_commands;
    QStringList m_languages;
};
