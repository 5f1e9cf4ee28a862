#include "app/desktop/single_instance_access.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace instance_access {

#ifdef Q_OS_UNIX

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString octal(mode_t mode) {
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// A runtime folder the socket may go in: a folder of this user that nobody
// else can write to (the login manager makes it 0700).
bool isUsableRuntimeFolder(const QString& folder, unsigned userId) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == userId && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Why `status` is not this user's private folder, or nothing when it is.
std::optional<QString> privateFolderProblem(const QString& folder, const struct stat& status, unsigned userId) {
    const QString advice = QStringLiteral("; remove it or set XDG_RUNTIME_DIR");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 is a symbolic link, not a private folder%2").arg(folder, advice);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is not a folder%2").arg(folder, advice);
    if (status.st_uid != userId)
        return QStringLiteral("%1 belongs to user %2, not to user %3%4")
            .arg(folder, QString::number(status.st_uid), QString::number(userId), advice);
    if ((status.st_mode & 07777) != 0700)
        return QStringLiteral("%1 has mode %2 where only 0700 keeps other users out%3")
            .arg(folder, octal(status.st_mode), advice);
    return std::nullopt;
}

} // namespace

FolderInputs FolderInputs::fromProcess() {
    return FolderInputs{qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/tmp"), unsigned(::geteuid())};
}

SocketLocation locateSocket(const FolderInputs& inputs, FolderUse use) {
    const QString name = QString::fromUtf16(kSocketName);
    if (isUsableRuntimeFolder(inputs.runtimeFolder, inputs.userId))
        return {QDir(inputs.runtimeFolder).filePath(name), {}};

    const QString folder = QDir(inputs.privateFolderBase).filePath(QStringLiteral("tandry-text-%1").arg(inputs.userId));
    const QByteArray encoded = QFile::encodeName(folder);
    struct stat status {};
    // lstat: a link planted in the folder's place is refused, never followed.
    if (::lstat(encoded.constData(), &status) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return {{}, QStringLiteral("Cannot use %1: %2").arg(folder, systemError(error))};
        if (use == FolderUse::connect)
            return {QDir(folder).filePath(name), {}}; // nobody listens there
        if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
            return {{}, QStringLiteral("Cannot create %1: %2").arg(folder, systemError(errno))};
        // Whatever stands there now, made by us or by someone quicker, is checked as it is.
        if (::lstat(encoded.constData(), &status) != 0)
            return {{}, QStringLiteral("Cannot use %1: %2").arg(folder, systemError(errno))};
    }
    if (const std::optional<QString> problem = privateFolderProblem(folder, status, inputs.userId))
        return {{}, *problem};
    return {QDir(folder).filePath(name), {}};
}

std::optional<QString> restrictSocketFile(const QString& path) {
    if (::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0)
        return QStringLiteral("Cannot restrict %1 to its owner: %2").arg(path, systemError(errno));
    return std::nullopt;
}

std::optional<QString> refusePeer(qintptr descriptor) {
#ifdef Q_OS_LINUX
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return QStringLiteral("cannot tell who connected: %1").arg(systemError(errno));
    if (credentials.uid != ::geteuid())
        return QStringLiteral("a process of user %1 (pid %2) connected").arg(credentials.uid).arg(credentials.pid);
    return std::nullopt;
#else
    // Other Unix systems: the folder's mode alone keeps other users out.
    Q_UNUSED(descriptor);
    return std::nullopt;
#endif
}

#else // Windows

FolderInputs FolderInputs::fromProcess() {
    return FolderInputs{QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), {}, 0};
}

SocketLocation locateSocket(const FolderInputs& inputs, FolderUse) {
    // A pipe name; QLocalServer's UserAccessOption limits the pipe to this user.
    const QString folder = inputs.runtimeFolder.isEmpty() ? QDir::tempPath() : inputs.runtimeFolder;
    return {QDir(folder).filePath(QString::fromUtf16(kSocketName)), {}};
}

std::optional<QString> restrictSocketFile(const QString&) {
    return std::nullopt;
}

std::optional<QString> refusePeer(qintptr) {
    return std::nullopt;
}

#endif

} // namespace instance_access
