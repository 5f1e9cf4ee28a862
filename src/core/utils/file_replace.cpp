#include "core/utils/file_replace.h"

#include "core/utils/private_files.h"

#include <QFile>
#include <QFileInfo>

#if defined(__unix__) || defined(__APPLE__)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace {

// The file a link (or a chain of links) points at, so that a linked file
// (a settings folder kept elsewhere) is replaced where it lives and the link stays.
QString finalTarget(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

#if defined(__unix__) || defined(__APPLE__)

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes and removes the unfinished new file; answers the failure.
FileReplaceOutcome abandon(int fd, const QByteArray& temporary, const QString& what, int error) {
    if (fd >= 0)
        ::close(fd);
    ::unlink(temporary.constData());
    return {false, what + QStringLiteral(": ") + systemError(error)};
}

#endif

} // namespace

#if defined(__unix__) || defined(__APPLE__)

FileReplaceOutcome replaceFileContents(const QString& requestedPath, const QByteArray& bytes) {
    const QString path = finalTarget(requestedPath);
    const QString folder = QFileInfo(path).absolutePath();
    QString folderError;
    if (!private_files::makeFolder(folder, &folderError))
        return {false, folderError};

    const QByteArray target = QFile::encodeName(path);
    // mkstemp creates the file with permission 0600.
    QByteArray temporary = target + ".new-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return {false, QStringLiteral("cannot create a file in %1: %2").arg(folder, systemError(errno))};
    const QString writing = QStringLiteral("cannot write %1").arg(path);

    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return abandon(fd, temporary, writing, errno);
        }
        if (written == 0)
            return abandon(fd, temporary, writing, ENOSPC);
        data += written;
        left -= written;
    }
    // Some file systems report a full disk only here.
    if (::fsync(fd) != 0)
        return abandon(fd, temporary, writing, errno);
    if (::close(fd) != 0)
        return abandon(-1, temporary, writing, errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return abandon(-1, temporary, writing, errno);

    // Make the new name itself durable; a folder that cannot be synced
    // (some network file systems) still holds the complete file.
    const QByteArray folderName = QFile::encodeName(folder);
    const int folderFd = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {true, QString()};
}

#else

FileReplaceOutcome replaceFileContents(const QString& requestedPath, const QByteArray& bytes) {
    const QString path = finalTarget(requestedPath);
    const QString folder = QFileInfo(path).absolutePath();
    QString folderError;
    if (!private_files::makeFolder(folder, &folderError))
        return {false, folderError};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    // Unbuffered, so a failing write shows here and not only inside commit(),
    // which would not stop the rename.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return {false, QStringLiteral("cannot write %1: %2").arg(path, error)};
    }
    if (!file.commit())
        return {false, QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    return {true, QString()};
}

#endif
