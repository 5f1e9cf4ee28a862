#include "platform/file_trust.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// True when only the user (or root) can change what is at `path`; a path
// that cannot be inspected is not trusted.
bool onlyOwnerCanChange(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return false;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
#endif

} // namespace

std::optional<QString> pathOthersCanChange(const QString& filePath) {
#ifdef Q_OS_UNIX
    const QFileInfo file(filePath);
    if (!file.exists())
        return std::nullopt;
    const QString canonical = file.canonicalFilePath();
    if (!onlyOwnerCanChange(canonical))
        return canonical;
    const QString folder = QFileInfo(canonical).absolutePath();
    if (!onlyOwnerCanChange(folder))
        return folder;
    // A link kept in another folder (dotfiles) can be replaced from there.
    const QString linkFolder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (linkFolder != folder && !onlyOwnerCanChange(linkFolder))
        return linkFolder;
#else
    Q_UNUSED(filePath);
#endif
    return std::nullopt;
}
