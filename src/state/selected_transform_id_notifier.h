/*
 * Holds an optional id and signals only a real change; going from an id to none counts as one.
 */
#pragma once

#include "core/utils/state_notifier.h"

#include <QString>
#include <optional>

// The highlighted transform of the open view.
class SelectedTransformIdNotifier final : public StateNotifier<std::optional<QString>> {
    Q_OBJECT
public:
    explicit SelectedTransformIdNotifier(QObject* parent = nullptr) : StateNotifier(std::nullopt, parent) {}
    void select(const std::optional<QString>& id) {
        if (id != value())
            setValue(id);
    }
};
