/*
 * Decides whether a launch-at-login entry names the program as PATH finds it or the running file,
 * by comparing both with links resolved.
 */
#include "platform/x11/autostart_executable.h"

#include "platform/launcher_path.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

AutostartExecutable chooseAutostartExecutable(const QString& runningExecutable, const QString& executableOnPath) {
    if (!executableOnPath.isEmpty()) {
        // The canonical path is empty for a file that does not exist; without the check below, two
        // missing files would compare equal.
        const QString running = QFileInfo(runningExecutable).canonicalFilePath();
        if (!running.isEmpty() && running == QFileInfo(executableOnPath).canonicalFilePath())
            return {QFileInfo(executableOnPath).absoluteFilePath(), true};
    }
    return {runningExecutable, false};
}

AutostartExecutable autostartExecutableOfThisProcess() {
    return chooseAutostartExecutable(publicExecutablePath(),
                                     QStandardPaths::findExecutable(QStringLiteral("tandry-text")));
}
