#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The key-value preference store: one flat JSON object in preferences.json,
// preference key -> bool, integer, double, string or array of strings.
//
// The in-memory map is the truth while the program runs. Every setter
// replaces the in-memory value first, then schedules a write of the whole
// file; writes are coalesced and happen off the UI thread, one at a time,
// always from the latest snapshot, so two quick setters never lose a change.
// A file that cannot be parsed (or nests deeper than the stored-JSON limit)
// is renamed aside, never overwritten in place. A file that exists but cannot
// be read (permissions, not a regular file) is left alone entirely: the
// program runs with defaults in memory and saves nothing.
// Values of other types found in the file (objects, mixed arrays, null) are
// kept and written back unchanged, so data of another version survives; the
// typed getters read them as none.
// A save replaces the whole file only once the new content is safely on the
// disk (see replaceFileContents): a full disk leaves the old file as it was.
// The folder and the file are readable by the user alone; a profile made
// before that is tightened when the store opens it for writing.
// A lone surrogate escape in the file ("\ud83d" without its partner) reads as
// U+FFFD instead of making the whole file unreadable.
class PreferenceStore : public QObject {
    Q_OBJECT
public:
    enum class Access {
        readWrite,
        // For commands that only read: setters change the values in memory
        // and nothing is ever written, created or tightened.
        readOnly,
    };

    // Reads `filePath` now (a small, trivial read at start-up).
    explicit PreferenceStore(QString filePath, QObject* parent = nullptr);
    PreferenceStore(QString filePath, Access access, QObject* parent = nullptr);
    ~PreferenceStore() override;

    // preferences.json in the per-user configuration folder.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    // Typed reads: none when the key is missing or holds another type. An
    // integer also reads as a double (a hand-edited 600 for 600.0).
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    // The strings of an array value, read tolerantly: entries of other types
    // are skipped. None when the key is missing or holds no array.
    std::optional<QStringList> getStrings(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);

    // Blocks until every scheduled write has reached the disk. For shutdown and tests.
    void flush();

Q_SIGNALS:
    // A write failed; the in-memory values stay as they are and the file
    // keeps its earlier content.
    void writeFailed(const QString& message);
    // A write reached the disk.
    void written();

private:
    struct Private;
    void _load();
    void _setAside(const QString& reason);
    void _keepUntouched(const QString& reason);
    void _changed();
    void _startWrite();
    void _finishWrite();

    QString m_filePath;
    Access m_access = Access::readWrite;
    Private* d;
};
