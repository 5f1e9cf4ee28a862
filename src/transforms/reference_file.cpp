#include "transforms/reference_file.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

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

    const QFileInfo info(path);
    if (!info.isFile())
        return ReferenceFileResult::failure(path, ReferenceFileProblem::missing);
    if (info.size() > kReferenceFileSizeLimit)
        return ReferenceFileResult::failure(path, ReferenceFileProblem::tooLarge);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ioFailure();
    // Never read more than one byte past the limit: the file may have grown
    // since its size was taken, and that extra byte is enough to tell.
    QByteArray bytes;
    while (bytes.size() <= kReferenceFileSizeLimit) {
        const QByteArray chunk = file.read(kReferenceFileSizeLimit + 1 - bytes.size());
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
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
    const QFileInfo info(path);
    status.directory = info.path();
    if (info.isFile()) {
        status.exists = true;
        status.sizeBytes = info.size();
    }
    return status;
}

void warmUpReferenceFilesBlocking(const QStringList& paths) {
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            char byte = 0;
            file.read(&byte, 1);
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
