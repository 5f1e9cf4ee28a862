/*
 * Works out the per-user configuration and data folders and tells whether a given folder is one of
 * them. On Unix other than Apple's, an environment variable or a default under the home folder
 * supplies the base, and the application's names are appended; elsewhere Qt's standard locations
 * answer. Nothing is cached, so a later change of the environment or the names changes the result.
 */
#include "core/utils/profile_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

#if defined(__unix__) && !defined(__APPLE__)

// The variable's value when it is an absolute path, else home + fallback.
QString baseFolder(const char* variable, const QString& fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + fallbackUnderHome;
}

// The organisation and application names, as Qt's own locations add them.
QString withApplicationFolder(QString base) {
    // Both names must be set on QCoreApplication before a folder is asked for; an empty one adds
    // no path part.
    const QString organization = QCoreApplication::organizationName();
    if (!organization.isEmpty())
        base += QLatin1Char('/') + organization;
    const QString application = QCoreApplication::applicationName();
    if (!application.isEmpty())
        base += QLatin1Char('/') + application;
    return base;
}

#endif

} // namespace

namespace profile_folders {

#if defined(__unix__) && !defined(__APPLE__)

QString configFolder() {
    return withApplicationFolder(baseFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")));
}

QString dataFolder() {
    return withApplicationFolder(baseFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")));
}

#else

QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

#endif

bool isProfileFolder(const QString& folder) {
    // Cleaning both sides makes a trailing slash or a "." part irrelevant, but the comparison is
    // of text: links are not resolved.
    const QString clean = QDir::cleanPath(folder);
    return clean == QDir::cleanPath(configFolder()) || clean == QDir::cleanPath(dataFolder());
}

} // namespace profile_folders
