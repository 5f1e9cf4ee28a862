/*
 * Checks how a reference file is turned into text or into an error a user can read. The first
 * tests call the message, size and decoding functions on in-memory values. The fixture tests then
 * put real files, links and pipes in a temporary directory and run the coroutines to completion
 * with QCoro::waitFor. A read yields either the text or an exception made of the path and a
 * problem, while a check yields a status record. Message texts are compared word for word, so a
 * change of wording has to be made here too. The link and pipe tests need a Unix system with /proc
 * and /dev.
 */
#include "transforms/reference_file.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The leading space belongs to the value: fullText() is compared with the short message and this
// string joined directly, with nothing in between.
const QString kAdvice = QStringLiteral(" Edit the transform in Settings › Transforms to relink or remove it.");

// GoogleTest builds a new fixture for each test, so each one starts with its own empty directory,
// and names such as "real.md" can recur without clashing. QTemporaryDir deletes the directory when
// the fixture goes.
class ReferenceFileTest : public ::testing::Test {
protected:
    // The QFile destructor closes and so flushes the file on return, which lets the code under
    // test see all the bytes. The checks are EXPECT because ASSERT macros can only be used in
    // functions returning void.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

// The name in the message is the last path component, spaces included. The full path shows up only
// for the missing and unreadable problems, where the place matters; the other two messages name
// just the file.
TEST(ReferenceFileException, MessagesPerProblem) {
    const QString path = QStringLiteral("/home/ana/notes/style guide.md");
    struct Case {
        ReferenceFileProblem problem;
        QString shortMessage;
    };
    const Case cases[] = {
        {ReferenceFileProblem::missing,
         QStringLiteral("The reference file \"style guide.md\" wasn't found — it may have been moved or deleted "
                        "(expected at /home/ana/notes/style guide.md).")},
        {ReferenceFileProblem::unreadable,
         QStringLiteral("The reference file \"style guide.md\" couldn't be read (/home/ana/notes/style guide.md).")},
        {ReferenceFileProblem::notText,
         QStringLiteral("The reference file \"style guide.md\" doesn't look like a text file. Use a Markdown (.md) "
                        "or plain-text (.txt) file instead.")},
        {ReferenceFileProblem::tooLarge,
         QStringLiteral("The reference file \"style guide.md\" is larger than 1 MB. Trim it or use a smaller file.")},
    };
    for (const Case& c : cases) {
        const ReferenceFileException exception{path, c.problem};
        EXPECT_EQ(exception.fileName(), QStringLiteral("style guide.md"));
        EXPECT_EQ(exception.path(), path);
        EXPECT_EQ(exception.shortMessage(), c.shortMessage);
        EXPECT_EQ(exception.fullText(), c.shortMessage + kAdvice);
    }
}

// Units step by 1024, with one decimal that is dropped when it is zero: 1536 / 1024 gives "1.5 KB"
// and 2048 gives "2 KB". The unit is chosen before rounding, so 1048575 bytes, one short of a
// megabyte, come out as "1024 KB" and not "1 MB".
TEST(ReferenceFileSize, FormatsBytesKilobytesAndMegabytes) {
    struct Case {
        qint64 bytes;
        QString expected;
    };
    const Case cases[] = {
        {0, QStringLiteral("0 B")},          {512, QStringLiteral("512 B")},       {1023, QStringLiteral("1023 B")},
        {1024, QStringLiteral("1 KB")},      {1536, QStringLiteral("1.5 KB")},     {2048, QStringLiteral("2 KB")},
        {10342, QStringLiteral("10.1 KB")},  {1048575, QStringLiteral("1024 KB")}, {1048576, QStringLiteral("1 MB")},
        {1572864, QStringLiteral("1.5 MB")}, {5347737, QStringLiteral("5.1 MB")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFileSize(c.bytes), c.expected) << c.bytes;
}

// Malformed UTF-8 is tolerated and turned into U+FFFD, whereas the inputs holding zero bytes are
// refused as notText. Empty input, or a lone byte order mark, is a success with empty text.
TEST(ReferenceFileDecode, HandlesBomZeroBytesAndMalformedUtf8) {
    const QString path = QStringLiteral("/r.md");
    struct Case {
        QByteArray bytes;
        std::optional<QString> expected; // none: notText
    };
    // The literal after "a\xFF" is split because a hex escape swallows all hex digits that follow,
    // and b is one. Entries with zero bytes pass their length, since QByteArray would otherwise
    // stop at the first zero. The last entry is "hi" in little-endian UTF-16 behind its mark: 2 +
    // 4 = 6 bytes.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBFhello"), QStringLiteral("hello")},
        {QByteArray("\xEF\xBB\xBF"), QString()},
        // Only one mark is dropped; a second one is content.
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx"), QString::fromUtf16(u"\uFEFFx")},
        {QByteArray("caf\xC3\xA9 \xE2\x80\x94 ok"), QString::fromUtf16(u"café — ok")},
        {QByteArray("a\xFF"
                    "b"),
         QString::fromUtf16(u"a\uFFFDb")},
        {QByteArray("x\xC3"), QString::fromUtf16(u"x\uFFFD")},
        {QByteArray(), QString()},
        {QByteArray("a\0b", 3), std::nullopt},
        {QByteArray("\xFF\xFEh\0i\0", 6), std::nullopt},
    };
    for (const Case& c : cases) {
        const ReferenceFileResult result = decodeReferenceBytes(c.bytes, path);
        if (c.expected) {
            // The bytes are printed in hex because some cases hold zeros or broken UTF-8, which
            // would garble the failure message.
            ASSERT_TRUE(result.isOk()) << c.bytes.toHex().toStdString();
            EXPECT_EQ(result.value(), *c.expected) << c.bytes.toHex().toStdString();
        } else {
            ASSERT_FALSE(result.isOk()) << c.bytes.toHex().toStdString();
            // The extra parentheses are needed: the preprocessor does not see braces as grouping
            // and would split the macro argument at the comma.
            EXPECT_EQ(result.error(), (ReferenceFileException{path, ReferenceFileProblem::notText}));
        }
    }
}

TEST_F(ReferenceFileTest, ReadsUtf8FileWithoutByteOrderMark) {
    const QString path = writeFile(QStringLiteral("glossary.md"), QByteArray("\xEF\xBB\xBF# Terms\ncaf\xC3\xA9\n"));
    const ReferenceFileResult result = QCoro::waitFor(readReferenceFile(path));
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.value(), QString::fromUtf16(u"# Terms\ncafé\n"));
    // toResult() must carry the same text as the result it was made from.
    EXPECT_EQ(result.toResult().value(), result.value());
}

// Only the outline is pinned: both letters survive and at least one U+FFFD stands between them.
// How many replacement characters the two bad bytes produce is left open.
TEST_F(ReferenceFileTest, InvalidUtf8BecomesReplacementCharacter) {
    const QString path = writeFile(QStringLiteral("odd.txt"), QByteArray("a\xC0\xFF"
                                                                         "b"));
    const ReferenceFileResult result = QCoro::waitFor(readReferenceFile(path));
    ASSERT_TRUE(result.isOk());
    EXPECT_TRUE(result.value().startsWith(QLatin1Char('a')));
    EXPECT_TRUE(result.value().endsWith(QLatin1Char('b')));
    EXPECT_TRUE(result.value().contains(QChar(0xFFFD)));
    // U+00C0 would appear if the byte had been read as Latin-1 instead of being rejected as UTF-8.
    EXPECT_FALSE(result.value().contains(QChar(0xC0)));
}

TEST_F(ReferenceFileTest, Utf16FileIsNotText) {
    const QString text = QStringLiteral("Glossary");
    QByteArray utf16("\xFF\xFE");
    // size() counts 16-bit units, hence the doubling. The eight letters add 16 bytes in the
    // machine's own byte order, which matches the FF FE mark on a little-endian host, and each
    // letter brings a zero byte.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = writeFile(QStringLiteral("wide.txt"), utf16);
    const ReferenceFileResult result = QCoro::waitFor(readReferenceFile(path));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error().problem, ReferenceFileProblem::notText);
    // Here the error is a plain string, and it equals the full text with the advice, not the short
    // message.
    EXPECT_EQ(result.toResult().error(),
              QStringLiteral("The reference file \"wide.txt\" doesn't look like a text file. Use a Markdown (.md) or "
                             "plain-text (.txt) file instead.") +
                  kAdvice);
}

// Exactly the limit, 1048576 bytes, is accepted, and one byte more is tooLarge. Each x decodes to
// one character, so the text length equals the byte count.
TEST_F(ReferenceFileTest, SizeLimitIsInclusive) {
    const QString atLimit = writeFile(QStringLiteral("limit.md"), QByteArray(kReferenceFileSizeLimit, 'x'));
    const ReferenceFileResult accepted = QCoro::waitFor(readReferenceFile(atLimit));
    ASSERT_TRUE(accepted.isOk());
    EXPECT_EQ(accepted.value().size(), 1048576);

    const QString over = writeFile(QStringLiteral("over.md"), QByteArray(kReferenceFileSizeLimit + 1, 'x'));
    const ReferenceFileResult rejected = QCoro::waitFor(readReferenceFile(over));
    ASSERT_FALSE(rejected.isOk());
    EXPECT_EQ(rejected.error(), (ReferenceFileException{over, ReferenceFileProblem::tooLarge}));
    EXPECT_TRUE(rejected.error().shortMessage().endsWith(
        QStringLiteral("is larger than 1 MB. Trim it or use a smaller file.")));
}

TEST_F(ReferenceFileTest, MissingFileAndFolderAreMissing) {
    const QString gone = dir.filePath(QStringLiteral("gone.md"));
    const ReferenceFileResult result = QCoro::waitFor(readReferenceFile(gone));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error(), (ReferenceFileException{gone, ReferenceFileProblem::missing}));
    EXPECT_EQ(result.error().fullText(),
              QStringLiteral("The reference file \"gone.md\" wasn't found — it may have been moved or deleted "
                             "(expected at ") +
                  gone + QStringLiteral(").") + kAdvice);

    // A folder exists but is no file, and reading it reports missing, not unreadable.
    const ReferenceFileResult folder = QCoro::waitFor(readReferenceFile(dir.path()));
    ASSERT_FALSE(folder.isOk());
    EXPECT_EQ(folder.error().problem, ReferenceFileProblem::missing);
}

TEST_F(ReferenceFileTest, UnreadableFileIsUnreadable) {
    const QString path = writeFile(QStringLiteral("locked.md"), QByteArray("secret"));
    // An empty permission set takes read access from the owner too. That does not stop a process
    // running as root, so the probe below tries the open before the test relies on it.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    QString unreadable = path;
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly)) {
        // Privileges ignore file permissions here. A process's own memory file
        // still exists and opens, but reading from its start fails.
        unreadable = QStringLiteral("/proc/self/mem");
        // Without /proc neither way of producing an unreadable file is left, so the test is
        // skipped instead of failing.
        if (!QFileInfo(unreadable).isFile())
            GTEST_SKIP() << "no file here that exists but cannot be read";
    }
    const ReferenceFileResult result = QCoro::waitFor(readReferenceFile(unreadable));
    ASSERT_FALSE(result.isOk());
    EXPECT_EQ(result.error(), (ReferenceFileException{unreadable, ReferenceFileProblem::unreadable}));
}

TEST_F(ReferenceFileTest, CheckReportsExistenceSizeAndFolder) {
    const QString path = writeFile(QStringLiteral("notes.txt"), QByteArray(1536, 'n'));
    const ReferenceFileStatus present = QCoro::waitFor(checkReferenceFile(path));
    // The expected record lists the path, whether it exists, its size, its folder and where it
    // really leads, which for an ordinary file is the path itself.
    EXPECT_EQ(present, (ReferenceFileStatus{path, true, 1536, dir.path(), path}));

    const QString gone = dir.filePath(QStringLiteral("gone.txt"));
    const ReferenceFileStatus absent = QCoro::waitFor(checkReferenceFile(gone));
    // A missing file has no size, as opposed to a size of 0, but its folder is still reported. The
    // fields left out here take their defaults.
    EXPECT_EQ(absent, (ReferenceFileStatus{gone, false, std::nullopt, dir.path()}));
}

// The list mixes a missing file, a real one and a folder, and the warm-up must complete despite
// the first and last. The read afterwards shows the content is unchanged; it does not show whether
// anything was cached.
TEST_F(ReferenceFileTest, WarmUpIgnoresMissingFilesAndLeavesFilesIntact) {
    const QString path = writeFile(QStringLiteral("warm.md"), QByteArray("warm"));
    QCoro::waitFor(warmUpReferenceFiles({dir.filePath(QStringLiteral("nope.md")), path, dir.path()}));
    const ReferenceFileResult result = QCoro::waitFor(readReferenceFile(path));
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.value(), QStringLiteral("warm"));
}

TEST_F(ReferenceFileTest, LinksAreFollowedOnlyToARegularFile) {
    const QString target = writeFile(QStringLiteral("real.md"), QByteArray("terms"));
    const QString linked = dir.filePath(QStringLiteral("linked.md"));
    ASSERT_TRUE(QFile::link(target, linked));
    const QString toProc = dir.filePath(QStringLiteral("status.md"));
    // stat describes this /proc entry as a regular file, so a test of the file type alone would
    // let it through.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), toProc));
    const QString pipe = dir.filePath(QStringLiteral("pipe.md"));
    // encodeName gives the path in the file system's own encoding, which the C call needs. No
    // writer ever opens the pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString toDevice = dir.filePath(QStringLiteral("zero.md"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), toDevice));

    const ReferenceFileResult viaLink = QCoro::waitFor(readReferenceFile(linked));
    ASSERT_TRUE(viaLink.isOk());
    EXPECT_EQ(viaLink.value(), QStringLiteral("terms"));

    // The kernel's plain-text view of this process, a pipe that would wait
    // forever, an endless device: never read into a prompt.
    for (const QString& path : {toProc, pipe, toDevice}) {
        SCOPED_TRACE(path.toStdString());
        const ReferenceFileResult result = QCoro::waitFor(readReferenceFile(path));
        ASSERT_FALSE(result.isOk());
        // The error names the path that was asked for, not the link's target, and the problem is
        // unreadable, since something does exist there.
        EXPECT_EQ(result.error(), (ReferenceFileException{path, ReferenceFileProblem::unreadable}));
    }
}

TEST_F(ReferenceFileTest, CheckNamesWhereALinkLeadsAndWhatIsNoFile) {
    const QString target = writeFile(QStringLiteral("real.md"), QByteArray(2048, 'r'));
    const QString linked = dir.filePath(QStringLiteral("linked.md"));
    ASSERT_TRUE(QFile::link(target, linked));
    const QString pipe = dir.filePath(QStringLiteral("pipe.md"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    const ReferenceFileStatus link = QCoro::waitFor(checkReferenceFile(linked));
    // The size is the target's 2048 bytes, not that of the link itself, and the fifth field names
    // the target.
    EXPECT_EQ(link, (ReferenceFileStatus{linked, true, 2048, dir.path(), target, false}));
    const ReferenceFileStatus noFile = QCoro::waitFor(checkReferenceFile(pipe));
    // A pipe counts as not existing and has no size, just like a missing path. The last field,
    // true only here, tells the two apart.
    EXPECT_EQ(noFile, (ReferenceFileStatus{pipe, false, std::nullopt, dir.path(), pipe, true}));
}
