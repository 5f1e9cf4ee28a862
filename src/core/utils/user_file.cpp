#include "core/utils/user_file.h"

#include <QDir>
#include <QFileInfo>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace user_file {

namespace {

#if defined(__linux__)

// The kernel's generated file systems: their "files" are views of the
// running system (the environment of a process, kernel settings), not documents.
bool isPseudoFileSystem(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return true; // cannot tell: refuse rather than read
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x9fa0UL:     // proc
    case 0x62656572UL: // sysfs
    case 0x64626720UL: // debugfs
    case 0x74726163UL: // tracefs
    case 0x73636673UL: // securityfs
    case 0x27e0ebUL:   // cgroup
    case 0x63677270UL: // cgroup2
    case 0x6e736673UL: // nsfs
    case 0xcafe4a11UL: // bpf
    case 0x1cd1UL:     // devpts
    case 0x42494e4dUL: // binfmt_misc
    case 0x65735546UL: // fuse control
    case 0xf97cff8cUL: // selinuxfs
    case 0x50495045UL: // pipefs
    case 0x534f434bUL: // sockfs
        return true;
    default:
        return false;
    }
}

#endif

#if defined(__unix__) || defined(__APPLE__)

Target::Kind kindOf(int fd, qint64* size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Target::Kind::missing;
    if (!S_ISREG(info.st_mode))
        return Target::Kind::notRegular;
#if defined(__linux__)
    if (isPseudoFileSystem(fd))
        return Target::Kind::notRegular;
#endif
    if (size)
        *size = qint64(info.st_size);
    return Target::Kind::regular;
}

// Opens without following the last step into a pipe or device's blocking open.
int openNonBlocking(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    return ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

#endif

} // namespace

QString absoluteUserPath(const QString& entered) {
    const QString text = entered.trimmed();
    if (text.isEmpty())
        return text;
    if (text == QLatin1String("~"))
        return QDir::cleanPath(QDir::homePath());
    if (text.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + text.mid(1));
    if (QDir::isAbsolutePath(text))
        return QDir::cleanPath(text);
    return QDir::cleanPath(QDir(QDir::homePath()).absoluteFilePath(text));
}

#if defined(__unix__) || defined(__APPLE__)

Target inspect(const QString& path) {
    Target target;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return target;
    target.resolvedPath = resolved;
    // A folder cannot be opened for reading like a file, but it is still not missing.
    if (QFileInfo(resolved).isDir()) {
        target.kind = Target::Kind::notRegular;
        return target;
    }
    const int fd = openNonBlocking(resolved);
    if (fd < 0) {
        // Present but closed to us (permissions): a regular file says so by its type.
        const QFileInfo info(resolved);
        target.kind = info.isFile() ? Target::Kind::regular : Target::Kind::notRegular;
        target.sizeBytes = info.size();
        return target;
    }
    target.kind = kindOf(fd, &target.sizeBytes);
    ::close(fd);
    return target;
}

std::unique_ptr<QFile> openRegular(const QString& path, Target::Kind* kind) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) {
        *kind = Target::Kind::missing;
        return nullptr;
    }
    const int fd = openNonBlocking(resolved);
    if (fd < 0) {
        *kind = QFileInfo(resolved).exists() ? Target::Kind::regular : Target::Kind::missing;
        return nullptr;
    }
    *kind = kindOf(fd, nullptr);
    if (*kind != Target::Kind::regular) {
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait, so the non-blocking flag is harmless.
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

#else

Target inspect(const QString& path) {
    Target target;
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty())
        return target;
    target.resolvedPath = resolved;
    const QFileInfo finalInfo(resolved);
    target.kind = finalInfo.isFile() ? Target::Kind::regular : Target::Kind::notRegular;
    target.sizeBytes = finalInfo.isFile() ? finalInfo.size() : 0;
    return target;
}

std::unique_ptr<QFile> openRegular(const QString& path, Target::Kind* kind) {
    const Target target = inspect(path);
    *kind = target.kind;
    if (target.kind != Target::Kind::regular)
        return nullptr;
    auto file = std::make_unique<QFile>(target.resolvedPath);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

#endif

} // namespace user_file
