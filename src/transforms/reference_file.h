#pragma once

#include "core/utils/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// Why a linked reference file could not be used.
enum class ReferenceFileProblem { missing, unreadable, notText, tooLarge };

// Largest reference file accepted, inclusive (1 MiB).
inline constexpr qint64 kReferenceFileSizeLimit = 1048576;

// A reference file that failed to load. Travels as a value; nothing throws it.
struct ReferenceFileException {
    QString referenceFile;
    ReferenceFileProblem problem = ReferenceFileProblem::missing;

    const QString& path() const { return referenceFile; }
    // Last component of the path.
    QString fileName() const;
    // One sentence about what is wrong with the file.
    QString shortMessage() const;
    // The short message plus where to fix it; what a failed run shows.
    QString fullText() const;

    bool operator==(const ReferenceFileException&) const = default;
};

// The text of a reference file, or why there is none.
class ReferenceFileResult {
public:
    ReferenceFileResult() = default;
    static ReferenceFileResult success(QString text) { return ReferenceFileResult(std::move(text), std::nullopt); }
    static ReferenceFileResult failure(ReferenceFileException problem) {
        return ReferenceFileResult(std::nullopt, std::move(problem));
    }
    static ReferenceFileResult failure(const QString& path, ReferenceFileProblem problem) {
        return failure(ReferenceFileException{path, problem});
    }

    bool isOk() const { return m_text.has_value(); }
    explicit operator bool() const { return isOk(); }
    const QString& value() const { return *m_text; }
    const ReferenceFileException& error() const { return *m_error; }
    // The plain result used by transforms: the text, or the full failure text.
    Result<QString> toResult() const;

private:
    ReferenceFileResult(std::optional<QString> text, std::optional<ReferenceFileException> error)
        : m_text(std::move(text)), m_error(std::move(error)) {}
    std::optional<QString> m_text;
    std::optional<ReferenceFileException> m_error = ReferenceFileException{};
};

// What the editor shows about a linked file.
struct ReferenceFileStatus {
    QString path;
    bool exists = false;             // a regular file is there
    std::optional<qint64> sizeBytes; // present only when the file exists
    QString directory;               // the path without its last component
    QString resolvedPath;            // where the path leads, links followed; empty when nothing is there
    bool notAFile = false;           // something is there, but no regular file a run would read

    bool operator==(const ReferenceFileStatus&) const = default;
};

// Reads and decodes the file on a worker thread. Fails with missing,
// unreadable, notText or tooLarge. Links are followed to a regular file only:
// a pipe, a device or a file of /proc or /sys is unreadable, a folder missing.
QCoro::Task<ReferenceFileResult> readReferenceFile(QString path);

// UTF-8 text of the bytes (byte-order mark dropped, malformed sequences as
// U+FFFD), or notText when a zero byte shows the file is binary or UTF-16.
ReferenceFileResult decodeReferenceBytes(const QByteArray& bytes, const QString& path);

// Whether the file exists and how large it is; never fails.
QCoro::Task<ReferenceFileStatus> checkReferenceFile(QString path);

// "512 B", "1.5 KB", "2 KB", "1 MB".
QString formatFileSize(qint64 bytes);

// Opens each file and reads one byte so the first real run does not pay for a
// cold disk or a sleeping network share. Errors are ignored.
QCoro::Task<void> warmUpReferenceFiles(QStringList paths);
