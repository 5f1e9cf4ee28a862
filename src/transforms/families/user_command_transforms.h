#pragma once

#include "core/models/transform_definition.h"
#include "core/models/user_command.h"

#include <QList>

// One transform per user command, in list order, in the "Your Commands" group.
QList<TransformDefinition> userCommandTransforms(const QList<UserCommand>& commands);
