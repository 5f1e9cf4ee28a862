#include "transforms/reference_file.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include "core/utils/user_file.h"

namespace {

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A plain file (or a link to one); folders and devices do not count as present.
bool fileExists(const QString& path) {
    return QFileInfo(path).isFile();
}

// Blocking part of readReferenceFile; runs on a worker thread.
ReferenceFileResult readReferenceFileBlocking(const QString& path) {
    // An I/O error means "unreadable" only while the file is still there;
    // otherwise it vanished between the checks and is simply missing.
    const auto ioFailure = [&path] {
        return ReferenceFileResult::failure(path, fileExists(path) ? ReferenceFileProblem::unreadable
                                                                   : ReferenceFileProblem::missing);
    };

    // Links are followed, but only to a regular file: a pipe or a device
    // could block or never end, and the kernel's /proc and /sys files (the
    // environment of a process, for one) must never end up in a prompt.
    const user_file::Target target = user_file::inspect(path);
    if (target.kind == user_file::Target::Kind::missing)
        return ReferenceFileResult::failure(path, ReferenceFileProblem::missing);
    if (target.kind == user_file::Target::Kind::notRegular) {
        const bool folder = QFileInfo(target.resolvedPath).isDir();
        return ReferenceFileResult::failure(path,
                                            folder ? ReferenceFileProblem::missing : ReferenceFileProblem::unreadable);
    }
    if (target.sizeBytes > kReferenceFileSizeLimit)
        return ReferenceFileResult::failure(path, ReferenceFileProblem::tooLarge);

    user_file::Target::Kind openedKind = user_file::Target::Kind::missing;
    const std::unique_ptr<QFile> file = user_file::openRegular(path, &openedKind);
    if (!file) {
        return ReferenceFileResult::failure(path, openedKind == user_file::Target::Kind::missing
                                                      ? ReferenceFileProblem::missing
                                                      : ReferenceFileProblem::unreadable);
    }
    // Never read more than one byte past the limit: the file may have grown
    // since its size was taken, and that extra byte is enough to tell.
    QByteArray bytes;
    while (bytes.size() <= kReferenceFileSizeLimit) {
        const QByteArray chunk = file->read(kReferenceFileSizeLimit + 1 - bytes.size());
        if (chunk.isEmpty()) {
            if (file->error() != QFileDevice::NoError)
                return ioFailure();
            break;
        }
        bytes.append(chunk);
    }
    if (bytes.size() > kReferenceFileSizeLimit)
        return ReferenceFileResult::failure(path, ReferenceFileProblem::tooLarge);
    return decodeReferenceBytes(bytes, path);
}

ReferenceFileStatus checkReferenceFileBlocking(const QString& path) {
    ReferenceFileStatus status;
    status.path = path;
    status.directory = QFileInfo(path).path();
    const user_file::Target target = user_file::inspect(path);
    status.resolvedPath = target.resolvedPath;
    switch (target.kind) {
    case user_file::Target::Kind::regular:
        status.exists = true;
        status.sizeBytes = target.sizeBytes;
        break;
    case user_file::Target::Kind::notRegular:
        status.notAFile = true;
        break;
    case user_file::Target::Kind::missing:
        break;
    }
    return status;
}

void warmUpReferenceFilesBlocking(const QStringList& paths) {
    for (const QString& path : paths) {
        user_file::Target::Kind kind = user_file::Target::Kind::missing;
        if (const std::unique_ptr<QFile> file = user_file::openRegular(path, &kind)) {
            char byte = 0;
            file->read(&byte, 1);
        }
    }
}

// The number with one decimal, without a trailing ".0".
QString oneDecimal(double value) {
    QString text = QString::number(value, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

} // namespace

QString ReferenceFileException::fileName() const {
    return QFileInfo(referenceFile).fileName();
}

QString ReferenceFileException::shortMessage() const {
    const QString name = quoted(fileName());
    switch (problem) {
    case ReferenceFileProblem::missing:
        return QStringLiteral("The reference file ") + name +
               QStringLiteral(" wasn't found — it may have been moved or deleted (expected at ") + referenceFile +
               QStringLiteral(").");
    case ReferenceFileProblem::unreadable:
        return QStringLiteral("The reference file ") + name + QStringLiteral(" couldn't be read (") + referenceFile +
               QStringLiteral(").");
    case ReferenceFileProblem::notText:
        return QStringLiteral("The reference file ") + name +
               QStringLiteral(
                   " doesn't look like a text file. Use a Markdown (.md) or plain-text (.txt) file instead.");
    case ReferenceFileProblem::tooLarge:
        return QStringLiteral("The reference file ") + name + QStringLiteral(" is larger than ") +
               formatFileSize(kReferenceFileSizeLimit) + QStringLiteral(". Trim it or use a smaller file.");
    }
    return QString();
}

QString ReferenceFileException::fullText() const {
    return shortMessage() + QStringLiteral(" Edit the transform in Settings › Transforms to relink or remove it.");
}

Result<QString> ReferenceFileResult::toResult() const {
    if (isOk())
        return Result<QString>::success(value());
    return Result<QString>::failure(error().fullText());
}

QCoro::Task<ReferenceFileResult> readReferenceFile(QString path) {
    // Reading up to a megabyte from a slow disk or a network share must not
    // freeze the interface.
    co_return co_await QtConcurrent::run(readReferenceFileBlocking, path);
}

ReferenceFileResult decodeReferenceBytes(const QByteArray& bytes, const QString& path) {
    // Real text files never hold a zero byte; UTF-16 text always does.
    if (bytes.contains('\0'))
        return ReferenceFileResult::failure(path, ReferenceFileProblem::notText);
    QByteArrayView view(bytes);
    if (view.size() > 2 && view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return ReferenceFileResult::success(QString::fromUtf8(view));
}

QCoro::Task<ReferenceFileStatus> checkReferenceFile(QString path) {
    co_return co_await QtConcurrent::run(checkReferenceFileBlocking, path);
}

QString formatFileSize(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    const double kilobytes = static_cast<double>(bytes) / 1024.0;
    if (kilobytes >= 1024.0)
        return oneDecimal(kilobytes / 1024.0) + QStringLiteral(" MB");
    return oneDecimal(kilobytes) + QStringLiteral(" KB");
}

QCoro::Task<void> warmUpReferenceFiles(QStringList paths) {
    co_await QtConcurrent::run(warmUpReferenceFilesBlocking, paths);
}
