/*
 * Creates folders and files that only their owner can open, and takes group and other permissions
 * away from existing ones. On Unix systems it works with system calls, so that the mode is set at
 * the moment of creation and no wider one exists in between. Elsewhere folders are created through
 * Qt, and the permission functions do nothing. The logging step is shared and depends only on the
 * list of changed paths.
 */
#include "core/utils/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

Q_LOGGING_CATEGORY(lcPrivateFiles, "tandry.files")

} // namespace

namespace private_files {

#if defined(__unix__) || defined(__APPLE__)

bool makeFolder(const QString& folder, QString* error) {
    // An absolute path without ".." parts lets the loop below build each parent by simply
    // appending the next name from the root.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    // Parents first, each missing one created private as the XDG rules ask.
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        // A name that exists already is accepted whatever it is, which also covers another process
        // creating it meanwhile.
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        if (error)
            *error = QStringLiteral("cannot create the folder %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // EEXIST may have meant a plain file as the last part, so success is decided by looking at the
    // result.
    if (QFileInfo(absolute).isDir())
        return true;
    if (error)
        *error = QStringLiteral("cannot create the folder %1: a file of that name is in the way").arg(absolute);
    return false;
}

void createFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the call fail when the name is taken, so existing content and mode stay
    // untouched.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

QStringList tighten(const QStringList& paths) {
    QStringList changed;
    for (const QString& path : paths) {
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        // Only the program's own kind of entry, and never through a link: its
        // target is not necessarily ours, and a pipe or device in the way is left alone.
        if (::lstat(native.constData(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
            continue;
        // Keeps the special bits along with the permissions: 0644 has 044 under the mask and
        // becomes 0600, 0755 becomes 0700, and 0700 is skipped.
        const mode_t mode = info.st_mode & 07777;
        if ((mode & 077) == 0)
            continue;
        if (::chmod(native.constData(), mode & ~mode_t(077)) == 0)
            changed.append(path);
        else
            qCWarning(lcPrivateFiles).noquote() << "Could not make" << path << "private:" << std::strerror(errno);
    }
    return changed;
}

#else

bool makeFolder(const QString& folder, QString* error) {
    if (QDir().mkpath(folder))
        return true;
    if (error)
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
    return false;
}

void createFile(const QString&) {}

QStringList tighten(const QStringList&) {
    return {};
}

#endif

void tightenAndReport(const QStringList& paths) {
    // Where tighten has no permission bits to change, the list is empty and nothing is logged.
    const QStringList changed = tighten(paths);
    if (!changed.isEmpty())
        qCInfo(lcPrivateFiles).noquote() << "Made readable by you alone (others could read them):"
                                         << changed.join(QStringLiteral(", "));
}

} // namespace private_files
