#pragma once

#include <QByteArray>
#include <QString>

// Replaces a whole file so that a reader finds either the old content or the
// new one, never a part: the bytes go to a new file beside it (readable by the
// owner alone), every write is checked, the data is flushed to the disk, and
// only then the new file takes the old one's name. On any failure — a full
// disk, a size limit, a folder that cannot be created — the old file is left
// exactly as it was, the new one is removed, and the reason is answered.
// The folder is created (private, see private_files) when it is missing.
struct FileReplaceOutcome {
    bool ok = false;
    QString error; // why it failed; empty on success
};

FileReplaceOutcome replaceFileContents(const QString& path, const QByteArray& bytes);
