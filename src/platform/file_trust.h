#pragma once

#include <QString>
#include <optional>

// Files that decide which programs the application runs (the preference file
// with the user's own commands) are trusted only while nobody but their owner
// can change them, as ssh treats its configuration: the file and its folder
// must belong to the user (or to the system administrator) and must not be
// writable by the group or by others.
//
// The first of the file and its folder that another user could change; none
// when both are safe or the file does not exist. Always none where the system
// has no such permissions.
std::optional<QString> pathOthersCanChange(const QString& filePath);
