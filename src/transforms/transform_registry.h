#pragma once

#include "core/models/transform_definition.h"

#include <QList>
#include <optional>

// The built-in transforms in their fixed catalogue order.
class TransformRegistry {
public:
    TransformRegistry();
    // A copy of the built-in list (cheap: the list is implicitly shared).
    QList<TransformDefinition> all() const { return m_transforms; }

private:
    QList<TransformDefinition> m_transforms;
};

// First transform in `transforms` whose id equals `id`, or none.
std::optional<TransformDefinition> findTransform(const QList<TransformDefinition>& transforms, const QString& id);
