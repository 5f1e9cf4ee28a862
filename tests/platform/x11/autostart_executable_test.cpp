/*
 * Checks which path chooseAutostartExecutable picks for autostart and whether it reports the
 * program as installed. Each case gives it the running file and the file found on PATH. If both
 * lead to the same file, the path from PATH is chosen and counts as installed; otherwise the
 * running path is kept and does not.
 */
#include "platform/x11/autostart_executable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, since opening a file for writing does not create them, and
// returns the path so that a test can name the file in one step.
QString makeExecutable(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// Real files and links: the choice compares the files themselves, not their names.
TEST(AutostartExecutable, InstalledWhenPathFindsTheRunningFile) {
    QTemporaryDir root;
    const QString installed = makeExecutable(root.filePath(QStringLiteral("usr/bin/tandry-text")));
    const QString buildCopy = makeExecutable(root.filePath(QStringLiteral("src/tandry/build/src/tandry-text")));
    const QString realFile = makeExecutable(root.filePath(QStringLiteral("opt/tandry-text/tandry-text")));
    const QString linkOnPath = root.filePath(QStringLiteral("usr/local/bin/tandry-text"));
    QDir().mkpath(QFileInfo(linkOnPath).absolutePath());
    // The existing file comes first, the new link second.
    ASSERT_TRUE(QFile::link(realFile, linkOnPath));

    struct Case {
        const char* what;
        QString running;
        QString onPath;
        AutostartExecutable expected;
    };
    // In the last case the running path was never created, so it cannot match the copy on PATH,
    // and the choice stays with the running path.
    const Case cases[] = {
        {"installed and run from PATH", installed, installed, {installed, true}},
        {"run from a build folder, an installed copy on PATH", buildCopy, installed, {buildCopy, false}},
        {"run from a build folder, nothing on PATH", buildCopy, QString(), {buildCopy, false}},
        {"PATH holds a link to the running file: the link is named", realFile, linkOnPath, {linkOnPath, true}},
        {"the running file is gone (replaced by an upgrade)",
         root.filePath(QStringLiteral("gone/tandry-text")),
         installed,
         {root.filePath(QStringLiteral("gone/tandry-text")), false}},
    };
    for (const Case& c : cases) {
        const AutostartExecutable chosen = chooseAutostartExecutable(c.running, c.onPath);
        EXPECT_EQ(chosen.path, c.expected.path) << c.what;
        EXPECT_EQ(chosen.installed, c.expected.installed) << c.what;
    }
}
