#include "state/all_transforms_notifier.h"

#include "state/app_settings_notifier.h"
#include "state/custom_presets_notifier.h"
#include "state/user_commands_notifier.h"
#include "transforms/families/custom_transforms.h"
#include "transforms/families/translation_transforms.h"
#include "transforms/families/user_command_transforms.h"
#include "transforms/transform_search.h"

#include <QSet>

AllTransformsNotifier::AllTransformsNotifier(const TransformRegistry& registry, CustomPresetsNotifier& presets,
                                             AppSettingsNotifier& settings, UserCommandsNotifier& commands,
                                             QObject* parent)
    : StateNotifier({}, parent), m_registry(registry), m_presets(presets), m_settings(settings), m_commands(commands),
      m_languages(settings.value().translationLanguages) {
    recompute();
    connect(&m_presets, &StateNotifierBase::changed, this, &AllTransformsNotifier::recompute);
    connect(&m_commands, &StateNotifierBase::changed, this, &AllTransformsNotifier::recompute);
    connect(&m_settings, &StateNotifierBase::changed, this, [this] {
        // Only the favourites list feeds the catalogue.
        if (m_settings.value().translationLanguages == m_languages)
            return;
        m_languages = m_settings.value().translationLanguages;
        recompute();
    });
}

void AllTransformsNotifier::recompute() {
    QList<TransformDefinition> transforms = m_registry.all();
    transforms += customPresetTransforms(m_presets.value());
    transforms += translationTransformsFor(m_languages);
    transforms += userCommandTransforms(m_commands.value());
    // An id names one transform. Hand-edited data can repeat one (two presets
    // sharing an id, a language listed twice); the first keeps it, as the
    // search and the runners only ever find the first anyway.
    QSet<QString> ids;
    transforms.removeIf([&ids](const TransformDefinition& transform) {
        if (ids.contains(transform.id))
            return true;
        ids.insert(transform.id);
        return false;
    });
    prepareForSearch(transforms);
    setValue(std::move(transforms));
}
