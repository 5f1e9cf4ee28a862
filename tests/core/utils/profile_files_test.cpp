/*
 * Exercises the helpers that locate profile folders, tighten permissions, replace file contents
 * and turn a typed path into a file that can be read. The tests that touch the disk build real
 * files, links and a pipe in a temporary directory, then read modes and contents back with plain
 * system calls or Qt, independently of the helpers. The folder test changes environment variables
 * through a scoped object, so the process environment is restored after every case. Expected paths
 * under the home folder are built from QDir::homePath(), so they hold for whichever account runs
 * the tests.
 */
#include "core/utils/file_replace.h"
#include "core/utils/private_files.h"
#include "core/utils/profile_folders.h"
#include "core/utils/user_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mask keeps the permission bits together with setuid, setgid and sticky. A failed stat gives
// 0, which matches none of the modes expected below. Since stat follows links, asking about a link
// would report its target's mode.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// A file that cannot be opened looks the same as an empty one, so callers should compare against
// non-empty text, as they do below.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    // The old value is saved in the initialiser list, which runs before the body overwrites the
    // variable.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    // A variable that was not set before is removed again; writing back the empty m_old would
    // leave it defined.
    ~ScopedVariable() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is stored, so the name must outlive the object. The callers pass string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// A relative value counts as no value: "./data" leads to .local/share under the home folder, just
// as an empty string does, while "/srv/data" is used with the program's folder name appended.
TEST(ProfileFolders, RelativeXdgFoldersAreIgnoredAndAbsoluteOnesFollowed) {
    const QString home = QDir::homePath();
    struct Case {
        const char* name;
        QByteArray config;
        QByteArray data;
        QString expectedConfig;
        QString expectedData;
    };
    const Case cases[] = {
        {"absolute", "/srv/conf", "/srv/data", QStringLiteral("/srv/conf/tandry-text"),
         QStringLiteral("/srv/data/tandry-text")},
        {"relative", "conf", "./data", home + QStringLiteral("/.config/tandry-text"),
         home + QStringLiteral("/.local/share/tandry-text")},
        {"empty", "", "", home + QStringLiteral("/.config/tandry-text"),
         home + QStringLiteral("/.local/share/tandry-text")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are restored at the end of each pass, so no case sees the values of the
        // one before.
        ScopedVariable config("XDG_CONFIG_HOME", c.config);
        ScopedVariable data("XDG_DATA_HOME", c.data);
        EXPECT_EQ(profile_folders::configFolder(), c.expectedConfig);
        EXPECT_EQ(profile_folders::dataFolder(), c.expectedData);
        // The trailing slash checks that the folder is recognised however its path is written.
        EXPECT_TRUE(profile_folders::isProfileFolder(c.expectedConfig + QStringLiteral("/")));
        EXPECT_FALSE(profile_folders::isProfileFolder(QDir::tempPath()));
    }
}

// The link lies inside the tightened folder but points outside it. Following it would turn the
// outside file's 0644 into 0600, which the mode check would show.
TEST(PrivateFiles, TighteningRemovesOthersAccessOnceAndLeavesLinksAlone) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/f");
    const QString outside = dir.filePath(QStringLiteral("outside"));
    for (const QString& path : {file, outside}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    // Explicit modes make the starting point independent of the umask: 0755 has to lose the bits
    // in 0055, and 0664 those in 0064.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0664), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
    const QString link = folder + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(outside, link));

    const QStringList paths{folder, file, link, dir.filePath(QStringLiteral("absent"))};
    // The result lists just the paths whose mode was changed. The link and the absent path are
    // passed over without appearing in it.
    EXPECT_EQ(private_files::tighten(paths), (QStringList{folder, file}));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(modeOf(outside), mode_t(0644)) << "a link's target is not the program's to change";
    EXPECT_TRUE(private_files::tighten(paths).isEmpty()) << "nothing left to report the second time";
}

// The target's folders do not exist at first, so the first call has to create them as well as the
// file. The second call goes through a link, and the third must fail without touching what is
// there.
TEST(FileReplace, ReplacesWholeFilesPrivatelyAndWritesThroughALink) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new/folder/settings.json"));
    const FileReplaceOutcome first = replaceFileContents(path, "first");
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(readAll(path), "first");
    EXPECT_EQ(modeOf(path), mode_t(0600));
    // This folder was created by the call itself, so its mode shows that new parents are private
    // too.
    EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("new"))), mode_t(0700));

    // A settings file kept elsewhere and linked in: the link stays a link.
    const QString link = dir.filePath(QStringLiteral("linked.json"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(replaceFileContents(link, "second").ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(path), "second");
    // No file with ".new-" in its name may remain after a successful replacement. QDir::Hidden is
    // needed because names starting with a dot would otherwise be left out of the listing.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("new/folder")))
                    .entryList({QStringLiteral("*.new-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());

    // A folder that cannot be made: the reason, and nothing written.
    const QString blocked = dir.filePath(QStringLiteral("new/folder/settings.json/x.json"));
    // The parent of x.json would have to be settings.json, which is already a regular file, so no
    // directory can be made there.
    const FileReplaceOutcome failed = replaceFileContents(blocked, "x");
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(readAll(path), "second");
}

// Surrounding white space is trimmed first, then "~" or "~/" becomes the home folder and other
// relative paths are placed under it. "./a/../b.md" therefore ends as b.md in the home folder.
// "~other" is not looked up as a user's home but taken as an ordinary folder name, and blank input
// gives an empty path.
TEST(UserFile, EnteredPathsBecomeAbsoluteFromTheHomeFolder) {
    const QString home = QDir::homePath();
    struct Case {
        QString entered;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("~"), home},
        {QStringLiteral("~/notes/glossary.md"), home + QStringLiteral("/notes/glossary.md")},
        {QStringLiteral("  ~/a.md \n"), home + QStringLiteral("/a.md")},
        {QStringLiteral("notes/glossary.md"), home + QStringLiteral("/notes/glossary.md")},
        {QStringLiteral("./a/../b.md"), home + QStringLiteral("/b.md")},
        {QStringLiteral("/srv/docs/../style.md"), QStringLiteral("/srv/style.md")},
        {QStringLiteral("~other/x.md"), home + QStringLiteral("/~other/x.md")},
        {QStringLiteral("   "), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(user_file::absoluteUserPath(c.entered), c.expected) << c.entered.toStdString();
}

TEST(UserFile, OnlyRegularFilesOnRealFileSystemsAreReadable) {
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("a.md"));
    {
        QFile out(regular);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("hello");
    }
    const QString linkToRegular = dir.filePath(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(regular, linkToRegular));
    const QString linkToProc = dir.filePath(QStringLiteral("env.md"));
    // The kernel reports this entry as a regular file, so the file type alone cannot reject it;
    // the file system it lives on has to count as well.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/environ"), linkToProc));
    const QString fifo = dir.filePath(QStringLiteral("pipe.md"));
    // An ordinary open of a pipe for reading waits until a writer appears, and none ever does
    // here, so a blocking open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    using Kind = user_file::Target::Kind;
    struct Case {
        QString path;
        Kind kind;
        QString resolved;
    };
    const Case cases[] = {
        {regular, Kind::regular, regular},
        {linkToRegular, Kind::regular, regular},
        {linkToProc, Kind::notRegular, QString()},
        {QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"), Kind::notRegular, QString()},
        {fifo, Kind::notRegular, fifo},
        {QStringLiteral("/dev/null"), Kind::notRegular, QStringLiteral("/dev/null")},
        {dir.filePath(QStringLiteral("gone.md")), Kind::missing, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // exists() follows links and is also false for the case that is meant to be missing, which
        // must still run.
        if (!QFileInfo::exists(c.path) && c.kind != Kind::missing)
            continue; // a kernel without that file
        const user_file::Target target = user_file::inspect(c.path);
        EXPECT_EQ(target.kind, c.kind);
        // An empty expected path means the resolved path is not checked for that case.
        if (!c.resolved.isEmpty()) {
            EXPECT_EQ(target.resolvedPath, c.resolved);
        }
        // Starting from missing shows that openRegular() really stores the kind in the regular and
        // notRegular cases.
        Kind opened = Kind::missing;
        const std::unique_ptr<QFile> file = user_file::openRegular(c.path, &opened);
        EXPECT_EQ(file != nullptr, c.kind == Kind::regular);
        EXPECT_EQ(opened, c.kind);
        if (file) {
            EXPECT_EQ(file->readAll(), "hello");
        }
    }
}
