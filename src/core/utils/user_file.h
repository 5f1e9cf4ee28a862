#pragma once

#include <QFile>
#include <QString>
#include <memory>

// Files the user names for the program to read on their behalf (a preset's
// reference file), whose content may travel on to an AI vendor.
namespace user_file {

// An absolute, cleaned path for what the user entered: a leading "~" or
// "~/" stands for the home folder, and a relative path is taken from the
// home folder — never from whatever folder the program happens to run in, so
// the tray application and the command line find the same file. Surrounding
// blanks are dropped; an empty text stays empty.
QString absoluteUserPath(const QString& entered);

// Where a path leads once every link is followed.
struct Target {
    enum class Kind {
        missing,    // nothing there (or a link to nothing)
        regular,    // a regular file on a real file system
        notRegular, // a folder, a device, a pipe, a socket, or a file of the kernel's
                    // own pseudo file systems (/proc, /sys), whose content is not a document
    };
    Kind kind = Kind::missing;
    QString resolvedPath; // the final path, links followed; empty when missing
    qint64 sizeBytes = 0; // for regular files
};
Target inspect(const QString& path);

// Opens the regular file at `path` for reading, without ever blocking on a
// pipe or a device that may have taken its place since it was inspected.
// Null when it is no longer a regular file on a real file system, or cannot be
// opened; `kind` then says which.
std::unique_ptr<QFile> openRegular(const QString& path, Target::Kind* kind);

} // namespace user_file
