#pragma once

#include <QString>
#include <optional>

// Keeps a damaged file under a new name beside it, "<name>.broken-<UTC time>"
// (with "-2", "-3", … when that name is taken), so the next write cannot
// destroy what the user may still want back. Renames when it can, copies
// otherwise; answers the new path, or none when neither worked.
std::optional<QString> moveBrokenFileAside(const QString& path);
