/*
 * Drives PreferenceStore against real files. Values set on a store stay in memory and reach its
 * JSON file through flush, the event loop or the destructor; a second store on the same path then
 * shows what was saved, since a store loads its file when it is constructed. Tests for damaged,
 * unreadable or odd files therefore put the file in place first, and install the warning capture
 * before the store so that messages logged while loading are caught. Signal spies count saves that
 * succeeded or failed. Helpers further down lower the file size limit and read permission bits.
 */
#include "core/preferences/preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Json = nlohmann::ordered_json;

namespace {

class PreferenceStoreTest : public ::testing::Test {
protected:
    // QTemporaryDir replaces the X characters to get a unique name and deletes the folder with the
    // fixture. It creates only this last folder, so the one named by the variable must exist.
    QTemporaryDir dir{QString::fromLocal8Bit(qgetenv("TANDRY_TEST_PROFILE")) + QStringLiteral("/prefs-XXXXXX")};
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }

    // A failed ASSERT leaves only this helper, not the calling test, though the failure is still
    // recorded.
    void writeFile(const QByteArray& bytes) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, just like an empty one, so the full-disk test
    // asserts that its first reading holds something before comparing a later one with it.
    QByteArray readFile(const QString& filePath) const {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList brokenFiles() const {
        return QDir(dir.path()).entryList({QStringLiteral("preferences.json.broken-*")}, QDir::Files, QDir::Name);
    }
};

// Collects warnings of the preference category so tests can check the log line.
QStringList* g_capturedWarnings = nullptr;
// Qt takes a plain function pointer as handler, which cannot carry state, so the list is reached
// through the global. Messages that do not match are dropped while the handler is installed.
void captureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_capturedWarnings && type == QtWarningMsg && QByteArray(context.category) == "tandry.preferences")
        g_capturedWarnings->append(message);
}

// Installs the handler for as long as the object lives. Captures must not be nested, because the
// destructor sets the global to null and not back to an outer list.
struct WarningCapture {
    QStringList warnings;
    QtMessageHandler previous;
    WarningCapture() {
        g_capturedWarnings = &warnings;
        previous = qInstallMessageHandler(captureWarnings);
    }
    ~WarningCapture() {
        qInstallMessageHandler(previous);
        g_capturedWarnings = nullptr;
    }
};

} // namespace

TEST_F(PreferenceStoreTest, DefaultPathIsInTheApplicationConfigFolder) {
    const QString expected = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/tandry-text/preferences.json";
    EXPECT_EQ(PreferenceStore::defaultFilePath(), expected);
}

TEST_F(PreferenceStoreTest, EveryValueTypeRoundTripsThroughTheFile) {
    // 9223372036854775807 has no exact double, so a detour through floating point would change it
    // on the way.
    const qint64 bigInt = std::numeric_limits<qint64>::max();
    {
        PreferenceStore store(path());
        store.setBool("flag", false);
        store.setInt("count", 42);
        store.setInt("big", bigInt);
        store.setInt("negative", -7);
        store.setDouble("width", 550.0);
        store.setDouble("ratio", 0.1);
        store.setString("name", QString::fromUtf8("Grüße ✓ 日本 \"q\"\n"));
        store.setString("empty", QString());
        store.setStringList("langs", {"de", "zh-Hans"});
        store.setStringList("none", {});
        store.flush();
    }
    PreferenceStore reread(path());
    EXPECT_EQ(reread.getBool("flag"), false);
    EXPECT_EQ(reread.getInt("count"), 42);
    EXPECT_EQ(reread.getInt("big"), bigInt);
    EXPECT_EQ(reread.getInt("negative"), -7);
    EXPECT_EQ(reread.getDouble("width"), 550.0);
    EXPECT_EQ(reread.getDouble("ratio"), 0.1);
    EXPECT_EQ(reread.getString("name"), QString::fromUtf8("Grüße ✓ 日本 \"q\"\n"));
    // Shows that the key is there with an empty string: a missing key would give nullopt, which
    // does not equal an empty QString.
    EXPECT_EQ(reread.getString("empty"), QString());
    EXPECT_EQ(reread.getStringList("langs"), QStringList({"de", "zh-Hans"}));
    EXPECT_EQ(reread.getStringList("none"), QStringList());

    // The types stay apart: an integer is not a double on disk and vice versa.
    const Json onDisk = Json::parse(readFile(path()).toStdString());
    EXPECT_TRUE(onDisk["count"].is_number_integer());
    EXPECT_TRUE(onDisk["width"].is_number_float());
    // The decimal point has to stay in the file, or 550 would load as an integer the next time.
    EXPECT_TRUE(readFile(path()).contains("550.0"));
    EXPECT_EQ(reread.getInt("width"), std::nullopt);
    EXPECT_EQ(reread.getDouble("count"), 42.0); // a hand-written integer still reads as a size
}

TEST_F(PreferenceStoreTest, TypedGettersAnswerNoneForMissingKeysAndOtherTypes) {
    PreferenceStore store(path());
    store.setBool("flag", true);
    // Looks like a number and a true value, so the checks below show that the getters do not
    // convert text.
    store.setString("text", "1");
    store.setStringList("list", {"a"});
    EXPECT_FALSE(store.contains("missing"));
    EXPECT_EQ(store.getBool("missing"), std::nullopt);
    EXPECT_EQ(store.getInt("flag"), std::nullopt);
    EXPECT_EQ(store.getBool("text"), std::nullopt);
    EXPECT_EQ(store.getDouble("text"), std::nullopt);
    EXPECT_EQ(store.getString("list"), std::nullopt);
    EXPECT_EQ(store.getStringList("text"), std::nullopt);
    store.flush();
}

TEST_F(PreferenceStoreTest, TwoQuickSettersBothReachTheFileWithoutFlush) {
    PreferenceStore store(path());
    store.setString("first", "1");
    QCoreApplication::processEvents(); // lets the first write start
    store.setString("second", "2");    // usually lands while that write runs
    // qWaitFor keeps the event loop running while it polls, which the writes need as flush is not
    // called. Each poll opens a new store, as the first one would answer from memory.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        PreferenceStore fresh(path());
        return fresh.getString("first") == "1" && fresh.getString("second") == "2";
    }));
}

TEST_F(PreferenceStoreTest, ManyInterleavedSettersLoseNothing) {
    PreferenceStore store(path());
    // 200 values go round 50 keys, so the last value of key k is 150 + k: k7 gets 7, 57, 107 and
    // at last 157. Running events every seventh step lets writes start between setters.
    for (int i = 0; i < 200; ++i) {
        store.setInt(QStringLiteral("k%1").arg(i % 50), i);
        if (i % 7 == 0)
            QCoreApplication::processEvents();
    }
    // k0 was last set to 150; a late write of older contents would bring it back.
    store.remove("k0");
    store.flush();
    PreferenceStore fresh(path());
    EXPECT_FALSE(fresh.contains("k0"));
    for (int key = 1; key < 50; ++key)
        EXPECT_EQ(fresh.getInt(QStringLiteral("k%1").arg(key)), 150 + key) << key;
}

TEST_F(PreferenceStoreTest, DestroyingTheStoreWritesPendingChanges) {
    { PreferenceStore(path()).setBool("kept", true); }
    // The temporary above dies at the end of its statement and no event loop runs, so only the
    // destructor can have written the value.
    EXPECT_EQ(PreferenceStore(path()).getBool("kept"), true);
}

TEST_F(PreferenceStoreTest, UnreadableFileIsMovedAsideAndDefaultsApply) {
    // An object cut short, three valid documents that are not objects, an empty file and a string
    // with a byte that is not UTF-8.
    const QByteArray cases[] = {"{\"auto_paste_enabled\": false,", "[1, 2]", "\"text\"", "42", "", "{\"a\": \"\xff\"}"};
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.toStdString());
        for (const QString& name : brokenFiles())
            QFile::remove(dir.filePath(name));
        writeFile(content);

        WarningCapture capture;
        PreferenceStore store(path());
        EXPECT_FALSE(store.contains("auto_paste_enabled"));
        EXPECT_FALSE(store.contains("a"));

        const QStringList broken = brokenFiles();
        ASSERT_EQ(broken.size(), 1);
        EXPECT_TRUE(QRegularExpression("^preferences\\.json\\.broken-\\d{8}T\\d{6}Z$").match(broken[0]).hasMatch())
            << broken[0].toStdString();
        EXPECT_EQ(readFile(dir.filePath(broken[0])), content);
        ASSERT_EQ(capture.warnings.size(), 1);
        EXPECT_TRUE(capture.warnings[0].contains(broken[0]));

        // The next write creates a fresh file and leaves the broken one alone.
        store.setBool("auto_paste_enabled", true);
        store.flush();
        EXPECT_EQ(PreferenceStore(path()).getBool("auto_paste_enabled"), true);
        EXPECT_EQ(readFile(dir.filePath(broken[0])), content);
        QFile::remove(path());
    }
}

TEST_F(PreferenceStoreTest, SecondBrokenFileDoesNotReplaceTheFirst) {
    writeFile("first {");
    PreferenceStore first(path());
    writeFile("second {");
    PreferenceStore second(path());
    const QStringList broken = brokenFiles();
    ASSERT_EQ(broken.size(), 2);
    QList<QByteArray> contents{readFile(dir.filePath(broken[0])), readFile(dir.filePath(broken[1]))};
    // The time in the names goes only to whole seconds, so the test does not rely on which name
    // sorts first.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"first {", "second {"}));
}

TEST_F(PreferenceStoreTest, ValuesOfUnknownShapeSurviveARewrite) {
    writeFile(R"({"nested": {"a": [1, {"b": null}]}, "mixed": [1, "x"], "nothing": null, "name": "v"})");
    PreferenceStore store(path());
    EXPECT_TRUE(store.contains("nested"));
    EXPECT_EQ(store.getString("nested"), std::nullopt);
    EXPECT_EQ(store.getStringList("mixed"), std::nullopt);
    EXPECT_EQ(store.getString("nothing"), std::nullopt);
    EXPECT_EQ(store.getString("name"), "v");

    store.setBool("added", true);
    store.setString("name", "w");
    store.flush();
    const Json onDisk = Json::parse(readFile(path()).toStdString());
    // Also pins the order of keys: a changed one keeps its place, so name stays fourth, and a new
    // one goes to the end.
    EXPECT_EQ(onDisk.dump(),
              R"({"nested":{"a":[1,{"b":null}]},"mixed":[1,"x"],"nothing":null,"name":"w","added":true})");
    EXPECT_TRUE(brokenFiles().isEmpty());
}

TEST_F(PreferenceStoreTest, NumbersBeyondTheIntegerRangeReadAsNone) {
    // huge is 2^64 - 1, which fits an unsigned 64-bit number but not qint64; a plain cast would
    // turn it into -1.
    writeFile(R"({"huge": 18446744073709551615, "small": 3})");
    PreferenceStore store(path());
    EXPECT_EQ(store.getInt("huge"), std::nullopt);
    EXPECT_EQ(store.getInt("small"), 3);
}

TEST_F(PreferenceStoreTest, FailedWriteIsSignalledAndMemoryKeepsTheValue) {
    // A regular file where the folder should be: no folder can be created there.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WarningCapture capture;
    PreferenceStore store(dir.filePath("blocker/preferences.json"));
    QSignalSpy failures(&store, &PreferenceStore::writeFailed);
    store.setInt("count", 5);
    store.flush();
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(store.getInt("count"), 5);
    EXPECT_FALSE(capture.warnings.isEmpty());
}

TEST_F(PreferenceStoreTest, FileNestedPastTheLimitIsMovedAside) {
    // The brackets balance and the text is valid JSON, so only the depth of 100001 levels can be
    // the reason for refusing it.
    const QByteArray content = "{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    writeFile(content);
    WarningCapture capture;
    PreferenceStore store(path());
    EXPECT_FALSE(store.contains("a"));
    const QStringList broken = brokenFiles();
    ASSERT_EQ(broken.size(), 1);
    EXPECT_EQ(readFile(dir.filePath(broken[0])), content);
    ASSERT_EQ(capture.warnings.size(), 1);
    EXPECT_TRUE(capture.warnings[0].contains(QStringLiteral("nested deeper than 128 levels")));
}

TEST_F(PreferenceStoreTest, SomethingOtherThanARegularFileIsNeitherReadNorReplaced) {
    // A FIFO would block the start until someone wrote to it; a folder is not ours to replace.
    const auto makeFifo = [this] { return mkfifo(path().toLocal8Bit().constData(), 0600) == 0; };
    const auto makeFolder = [this] { return QDir().mkpath(path()); };
    for (const auto& make : {std::function<bool()>(makeFifo), std::function<bool()>(makeFolder)}) {
        ASSERT_TRUE(make());
        WarningCapture capture;
        PreferenceStore store(path());
        QSignalSpy failures(&store, &PreferenceStore::writeFailed);
        EXPECT_FALSE(store.contains("auto_paste_enabled"));
        store.setBool("auto_paste_enabled", false); // in memory only
        store.flush();
        EXPECT_EQ(store.getBool("auto_paste_enabled"), false);
        EXPECT_EQ(failures.count(), 1);
        const QFileInfo info(path());
        EXPECT_TRUE(info.exists());
        EXPECT_FALSE(info.isFile());
        EXPECT_TRUE(brokenFiles().isEmpty());
        ASSERT_FALSE(capture.warnings.isEmpty());
        EXPECT_TRUE(capture.warnings[0].contains(QStringLiteral("is not a regular file")));
        // QFile::remove deletes the FIFO but not a folder; rmdir then takes the folder and has
        // nothing to do after a FIFO.
        QFile::remove(path());
        QDir().rmdir(path());
    }
}

TEST_F(PreferenceStoreTest, FileThatCannotBeOpenedIsLeftAloneAndNothingIsSaved) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QByteArray content = R"({"auto_paste_enabled": false})";
    writeFile(content);
    ASSERT_EQ(chmod(path().toLocal8Bit().constData(), 0), 0);
    {
        WarningCapture capture;
        PreferenceStore store(path());
        EXPECT_FALSE(store.contains("auto_paste_enabled"));
        store.setBool("vim_mode_enabled", true);
        store.flush();
        EXPECT_TRUE(brokenFiles().isEmpty());
        ASSERT_FALSE(capture.warnings.isEmpty());
        EXPECT_TRUE(capture.warnings[0].contains(QStringLiteral("cannot be read")));
    }
    // The store has been destroyed by now, so a write from its destructor would show up in the
    // comparison as well. Access is given back first because readFile would otherwise return
    // nothing.
    ASSERT_EQ(chmod(path().toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(readFile(path()), content);
}

TEST_F(PreferenceStoreTest, StringsAreReadTolerantlyWhereAskedFor) {
    writeFile(R"({"langs": ["fr", 3, null, "de", {"x": 1}], "text": "fr", "empty": []})");
    PreferenceStore store(path());
    EXPECT_EQ(store.getStrings("langs"), QStringList({"fr", "de"}));
    EXPECT_EQ(store.getStringList("langs"), std::nullopt); // the strict reading stays strict
    EXPECT_EQ(store.getStrings("text"), std::nullopt);
    // An empty list is still an answer, unlike a missing key or a value that is not a list.
    EXPECT_EQ(store.getStrings("empty"), QStringList());
    EXPECT_EQ(store.getStrings("missing"), std::nullopt);
}

TEST_F(PreferenceStoreTest, FileWhoseReadingFailsIsLeftAloneAndNothingIsSaved) {
    // Reading a process's memory at offset 0 always fails, even for root: a
    // stand-in for a file on a failing disk.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), path()));
    WarningCapture capture;
    {
        PreferenceStore store(path());
        QSignalSpy failures(&store, &PreferenceStore::writeFailed);
        store.setBool("vim_mode_enabled", true);
        store.flush();
        EXPECT_EQ(failures.count(), 1);
        EXPECT_EQ(store.getBool("vim_mode_enabled"), true);
    }
    // A save that renames a new file into place would have turned the link into a regular file.
    EXPECT_TRUE(QFileInfo(path()).isSymLink()); // not replaced, not moved
    EXPECT_TRUE(brokenFiles().isEmpty());
    ASSERT_FALSE(capture.warnings.isEmpty());
    EXPECT_TRUE(capture.warnings[0].contains(QStringLiteral("cannot be read"))) << capture.warnings[0].toStdString();
}

namespace {

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. When stat
// fails the result is 0, which matches none of the modes expected below.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Files that only an unfinished save would leave behind.
QStringList leftovers(const QString& folder) {
    // QDir leaves out names that start with a dot unless Hidden is given.
    return QDir(folder).entryList({QStringLiteral("*.new-*")}, QDir::Files | QDir::Hidden);
}

// While alive, this process may not write files beyond `bytes` bytes (the
// limit is per process, so no other test runs meanwhile). A write past it
// fails with EFBIG, as it would with ENOSPC on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The default action of SIGXFSZ ends the process; with the signal ignored, the write
        // returns an error instead.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        // Only the soft limit is lowered, as an unprivileged process could not raise the hard
        // limit again.
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        // The limit goes back first, so no write can meet it once the signal has its old handler
        // again.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // To be asserted by the test, because without the limit the save would succeed and prove
    // nothing.
    bool ok() const { return m_ok; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

TEST_F(PreferenceStoreTest, FullDiskLeavesTheEarlierFileWholeAndSignalsTheFailure) {
    {
        PreferenceStore store(path());
        store.setString("theme", "dark");
        store.setStringList("translation_languages", {"fr", "de"});
    }
    const QByteArray before = readFile(path());
    ASSERT_FALSE(before.isEmpty());

    PreferenceStore store(path());
    QSignalSpy failures(&store, &PreferenceStore::writeFailed);
    QSignalSpy successes(&store, &PreferenceStore::written);
    // A few kilobytes: small enough to sit in a file buffer until the file is
    // closed, larger than what the "disk" still takes.
    store.setString("notes", QString(3000, u'n'));
    {
        // 3000 ASCII letters take at least 3000 bytes, well past 512. The limit covers the flush
        // alone, so that other output of the test run is not cut off.
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.ok());
        store.flush();
    }
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(successes.count(), 0);
    EXPECT_EQ(readFile(path()), before) << "the earlier settings must survive a failed save";
    EXPECT_EQ(store.getString("notes"), QString(3000, u'n'));
    EXPECT_TRUE(leftovers(dir.path()).isEmpty());

    // Room again: the next change saves everything, the earlier one included.
    store.setBool("auto_paste_enabled", false);
    store.flush();
    EXPECT_EQ(successes.count(), 1);
    PreferenceStore reopened(path());
    EXPECT_EQ(reopened.getString("notes"), QString(3000, u'n'));
    EXPECT_EQ(reopened.getBool("auto_paste_enabled"), false);
    EXPECT_EQ(reopened.getString("theme"), QStringLiteral("dark"));
}

TEST_F(PreferenceStoreTest, SavedFileAndTheFoldersItCreatesAreTheOwnersAlone) {
    const QString folder = dir.filePath(QStringLiteral("made/here"));
    const QString file = folder + QStringLiteral("/preferences.json");
    PreferenceStore store(file);
    store.setBool("auto_paste_enabled", false);
    store.flush();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("made"))), mode_t(0700));
    EXPECT_TRUE(leftovers(folder).isEmpty());
}

TEST_F(PreferenceStoreTest, OpenProfileIsTightenedButAReadOnlyStoreTouchesNothing) {
    // This path lies outside the fixture's folder, so the test removes the folder itself at the
    // end.
    const QString file = PreferenceStore::defaultFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray content = R"({"auto_paste_enabled":false})";
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);

    {
        PreferenceStore readOnly(file, PreferenceStore::Access::readOnly);
        EXPECT_EQ(readOnly.getBool("auto_paste_enabled"), false);
        // Changes the value in memory only; neither flush nor the destructor at the end of this
        // block may touch the file.
        readOnly.setString("translation_languages_probe", "x");
        readOnly.flush();
        EXPECT_EQ(readOnly.getString("translation_languages_probe"), QStringLiteral("x"));
    }
    EXPECT_EQ(readFile(file), content);
    EXPECT_EQ(modeOf(file), mode_t(0644));
    EXPECT_EQ(modeOf(folder), mode_t(0755));
    EXPECT_TRUE(leftovers(folder).isEmpty());

    {
        // Opening with the default access is what tightens the modes; nothing is set, so no save
        // is pending.
        PreferenceStore store(file);
        EXPECT_EQ(store.getBool("auto_paste_enabled"), false);
    }
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(readFile(file), content) << "opening alone does not rewrite the file";
    QDir(folder).removeRecursively();
}

TEST_F(PreferenceStoreTest, LoneSurrogateEscapesReadAsReplacementCharacters) {
    // A raw string, so the escapes reach the file as text: a high surrogate alone, a low one
    // alone, a proper pair and a lone one in a list.
    writeFile(R"({"a":"x\ud83dy","b":"\udc00","c":"\ud83d\ude00","d":["\ud83d"],"auto_paste_enabled":false})");
    PreferenceStore store(path());
    // Such escapes are not treated as damage, unlike the raw invalid byte in the test of broken
    // files above.
    EXPECT_TRUE(brokenFiles().isEmpty());
    EXPECT_EQ(store.getString("a"), QString::fromUtf16(u"x\uFFFDy"));
    EXPECT_EQ(store.getString("b"), QString::fromUtf16(u"\uFFFD"));
    EXPECT_EQ(store.getString("c"), QString::fromUtf16(u"\U0001F600"));
    EXPECT_EQ(store.getStringList("d"), QStringList{QString::fromUtf16(u"\uFFFD")});
    EXPECT_EQ(store.getBool("auto_paste_enabled"), false);
}
