/*
 * Turns each user command into a transform definition that carries its own copy of the command.
 */
#include "transforms/families/user_command_transforms.h"

#include <QFileInfo>

QList<TransformDefinition> userCommandTransforms(const QList<UserCommand>& commands) {
    QList<TransformDefinition> transforms;
    transforms.reserve(commands.size());
    for (const UserCommand& command : commands) {
        TransformDefinition definition;
        definition.id = command.id;
        definition.name = command.name;
        // Without a description, the command line is shown instead.
        definition.description = command.description.isEmpty() ? command.commandLine() : command.description;
        definition.category = TransformCategory::userCommands;
        // Found by the program's name as well ("jq", "sed").
        definition.keywords = {QStringLiteral("command")};
        // For a program "/usr/bin/jq" this adds "jq"; a shell command keeps just the general
        // keyword.
        if (!command.runInShell)
            definition.keywords.append(QFileInfo(command.program).fileName());
        // Copied, so later edits to the list don't reach this definition.
        definition.command = std::make_shared<const UserCommand>(command);
        transforms.append(std::move(definition));
    }
    return transforms;
}
