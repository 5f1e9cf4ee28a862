#pragma once

#include "core/models/transform_definition.h"

#include <QList>

#include <QStringList>

// System prompt for translating into `language` (a catalogue name or whatever the user typed).
QString translatePrompt(const QString& language);
// "translate." followed by the catalogue code: the id of a favourite's transform.
QString translationTransformId(const QString& code);
// One transform per catalogue code in `codes`, in that order; unknown codes are skipped.
QList<TransformDefinition> translationTransformsFor(const QStringList& codes);
// "translate.other": asks for the language as its argument.
const TransformDefinition& adHocTranslateTransform();
