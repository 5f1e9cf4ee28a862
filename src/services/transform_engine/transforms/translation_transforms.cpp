/*
 * Offers no translation transforms: every language list yields an empty result, and the ad hoc
 * definition is one shared default-constructed object.
 */
#include "services/transform_engine/transforms/translation_transforms.h"

// Placeholder until the family lands.
QString translatePrompt(const QString& language) { return language; }
QList<TransformDefinition> translationTransformsFor(const QStringList&) { return {}; }
const TransformDefinition& adHocTranslateTransform() { static const TransformDefinition t; return t; }
