/*
 * Remembers a launcher path taken from the environment and answers it in place of this
 * executable's own path.
 */
#include "platform/launcher_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString& adoptedPath() {
    static QString path;
    return path;
}

} // namespace

void adoptLauncherPath() {
    const QString path = qEnvironmentVariable("TANDRY_TEXT_LAUNCHER");
    qunsetenv("TANDRY_TEXT_LAUNCHER");
    // A relative, missing or non-executable path is dropped, and the fallback answers.
    if (QDir::isAbsolutePath(path) && QFileInfo(path).isExecutable())
        adoptedPath() = path;
}

QString publicExecutablePath() {
    return adoptedPath().isEmpty() ? QCoreApplication::applicationFilePath() : adoptedPath();
}
