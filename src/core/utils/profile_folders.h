#pragma once

#include <QString>

// The per-user folders of the program's files: settings in the configuration
// folder, the database and the pricing cache in the data folder. On Linux
// these follow the XDG base-directory rules: $XDG_CONFIG_HOME and
// $XDG_DATA_HOME when they hold an absolute path, and ~/.config and
// ~/.local/share otherwise — a relative value is invalid there and is
// ignored, never resolved against whatever folder the program was started in.
// The application's own folder name is appended.
namespace profile_folders {

QString configFolder();
QString dataFolder();

// Whether `folder` is one of the two above: only those are the program's own
// to tighten when they exist already (any other folder may be shared).
bool isProfileFolder(const QString& folder);

} // namespace profile_folders
