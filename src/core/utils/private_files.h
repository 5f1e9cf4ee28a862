#pragma once

#include <QString>
#include <QStringList>

// The program's own folders and files hold the user's settings and the text of
// every accepted transform, so nobody else on the machine may read them:
// folders are made 0700 and files 0600. Where the system has no such
// permission bits (Windows keeps a profile private by its own rules) these do
// nothing and report success.
namespace private_files {

// Creates `folder` and any missing parent with permission 0700. A folder that
// already exists is left as it is (see tighten for the program's own).
// Returns false, with the reason in `error`, when it cannot be created.
bool makeFolder(const QString& folder, QString* error = nullptr);

// Creates `path` as an empty file readable by the owner alone (0600) when
// nothing of that name exists; an existing file is left as it is.
void createFile(const QString& path);

// Removes every permission of the group and of others from each regular file
// and folder in `paths`; answers the paths that had some. Paths that do not
// exist, links, pipes and devices, and paths that cannot be changed are skipped.
QStringList tighten(const QStringList& paths);

// Like tighten, and says in the log which paths were made private. Each path
// is reported only when it changes, so a profile is reported once.
void tightenAndReport(const QStringList& paths);

} // namespace private_files
