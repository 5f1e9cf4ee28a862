// The custom preset editor's rules on real files: blanks and the "Custom:"
// prefix, a very long instruction, linking files that cannot serve as a
// reference (binary, over 1 MiB, unreadable, missing) without losing the
// previous link, importing, and the linked-file status line.

#include "ui/preferences/preset_editor_controller.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Drives the preset editor's controller the way its dialog would, with files written to a
// temporary folder. A test sets a name, an instruction or a path, runs the link or import
// coroutine to its end with QCoro::waitFor, then reads back the link, the error text and the
// result. The size check is a second, separate step: linkFile settles the link or its error, while
// the status arrives later through the event loop. A test that reads a final status line therefore
// calls waitForStatus first.
class PresetEditorControllerTest : public ::testing::Test {
protected:
    // The QFile is closed, and so flushed, when it goes out of scope at the return, so the bytes
    // are on disk before a controller opens the path. Truncate makes a second write to the same
    // name replace the first.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    // Waits for the status check the controller started on its own.
    static void waitForStatus(const PresetEditorController& editor) {
        // qWaitFor keeps the event loop running, which lets the check's answer arrive, and gives
        // up after 5 seconds. The ASSERT returns from this helper only: the calling test records
        // the failure and carries on with its next line.
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.referenceStatus().has_value(); }, 5000));
    }

    QTemporaryDir m_dir;
};

TEST_F(PresetEditorControllerTest, SavingNeedsNameAndInstructionAfterTrimmingAndDropsTheCustomPrefix) {
    struct Case {
        QString name;
        QString instruction;
        bool enabled;
        std::optional<QString> savedName;
    };
    // Being able to save and having a result are two different rules. The button needs a name and
    // an instruction that are not blank, so "custom:" enables it, but removing the prefix leaves
    // no name and result() is empty. The prefix includes its colon and ignores case, which is why
    // "Customer note" keeps its whole name.
    const Case cases[] = {
        {QStringLiteral(""), QStringLiteral("Do it"), false, std::nullopt},
        {QStringLiteral("  \t"), QStringLiteral("Do it"), false, std::nullopt},
        {QStringLiteral("Reply"), QStringLiteral(" \n\n "), false, std::nullopt},
        {QStringLiteral("custom:"), QStringLiteral("Do it"), true, std::nullopt},
        {QStringLiteral("  CUSTOM:   "), QStringLiteral("Do it"), true, std::nullopt},
        {QStringLiteral("Custom: Email reply"), QStringLiteral("Do it"), true, QStringLiteral("Email reply")},
        {QStringLiteral("  Email reply  "), QStringLiteral("Do it"), true, QStringLiteral("Email reply")},
        {QStringLiteral("Customer note"), QStringLiteral("Do it"), true, QStringLiteral("Customer note")},
    };
    for (const Case& c : cases) {
        PresetEditorController editor(std::nullopt);
        editor.setName(c.name);
        editor.setInstruction(c.instruction);
        EXPECT_EQ(editor.canSave(), c.enabled) << c.name.toStdString();
        const std::optional<PresetEditorResult> result = editor.result();
        EXPECT_EQ(result.has_value(), c.savedName.has_value()) << c.name.toStdString();
        // The name, tier and link are compared only where both sides have a value; a mismatch
        // between them was already reported by the line above.
        if (result && c.savedName) {
            EXPECT_EQ(result->name, *c.savedName);
            EXPECT_EQ(result->instruction, c.instruction.trimmed());
            EXPECT_EQ(result->tier, ModelTier::standard);
            EXPECT_FALSE(result->referenceFilePath.has_value());
        }
    }
}

TEST_F(PresetEditorControllerTest, AHundredKilobyteInstructionIsKeptWhole) {
    QString instruction;
    // The size counts UTF-16 units, not bytes, and the loop stops at the first whole line that
    // reaches 102400 of them.
    for (int i = 0; instruction.size() < 100 * 1024; ++i)
        instruction += QStringLiteral("Line %1 of a long style guide — keep it.\n").arg(i);
    PresetEditorController editor(std::nullopt);
    editor.setName(QStringLiteral("Big"));
    editor.setInstruction(instruction);
    const std::optional<PresetEditorResult> result = editor.result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->instruction, instruction.trimmed());
    // The last line ends in a newline that trimming takes away, so a text that stopped at exactly
    // 102400 units would come back with 102399. That is the reason for the minus one.
    EXPECT_GE(result->instruction.size(), 100 * 1024 - 1);
}

TEST_F(PresetEditorControllerTest, AnEnteredPathIsStoredAbsoluteWithTheHomeFolderExpanded) {
    // A file under the home folder, named the way a user types it.
    QTemporaryDir home(QDir::homePath() + QStringLiteral("/.tandry-test-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    // The folder's random last part is needed to spell the same file in both ways below.
    const QString name = QFileInfo(home.path()).fileName();
    {
        // The inner scope closes the file, so its content is written before the controller checks
        // it.
        QFile file(home.filePath(QStringLiteral("glossary.md")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("term: meaning\n");
    }
    // The first spelling starts with "~/". The second has no leading slash at all and must still
    // be found under the home folder; its "/./" must vanish from the stored path. Both have to
    // give the same absolute path.
    for (const QString& entered :
         {QStringLiteral("~/") + name + QStringLiteral("/glossary.md"), name + QStringLiteral("/./glossary.md")}) {
        SCOPED_TRACE(entered.toStdString());
        PresetEditorController editor(std::nullopt);
        QCoro::waitFor(editor.linkFile(entered));
        EXPECT_FALSE(editor.linkError().has_value());
        EXPECT_EQ(editor.referencePath(), home.filePath(QStringLiteral("glossary.md")));
    }
}

TEST_F(PresetEditorControllerTest, ABadFileKeepsThePreviousLinkAndSaysWhy) {
    const QString good = write(QStringLiteral("glossary.md"), "term: meaning\n");
    // The length is given because the bytes contain NULs: without it QByteArray would stop at the
    // first one and drop the last three of the 11 bytes.
    const QString binary = write(QStringLiteral("image.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
    // One byte over the limit of 1048576. Together with exact.txt, which sits right on it, this
    // pins the limit down as inclusive.
    const QString large = write(QStringLiteral("huge.txt"), QByteArray(1048577, 'a'));
    const QString exact = write(QStringLiteral("exact.txt"), QByteArray(1048576, 'a'));
    const QString unreadable = write(QStringLiteral("locked.txt"), "secret");
    // Takes away the read permission and leaves the file in place, so the failure differs from
    // that of a missing file.
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    const QString missing = m_dir.filePath(QStringLiteral("gone.md"));

    PresetEditorController editor(std::nullopt);
    QCoro::waitFor(editor.linkFile(good));
    // An ASSERT, because the loop below compares against this link and would mean nothing without
    // it.
    ASSERT_EQ(editor.referencePath(), good);
    EXPECT_FALSE(editor.linkError().has_value());
    waitForStatus(editor);
    // "term: meaning" is 13 characters and the newline makes 14 bytes. The line names the folder,
    // not the file.
    EXPECT_EQ(editor.statusLine(), m_dir.path() + QStringLiteral(" · 14 B"));
    EXPECT_FALSE(editor.statusIsError());

    struct Case {
        QString path;
        QString message;
    };
    std::vector<Case> cases = {
        {binary, QStringLiteral("The reference file \"image.png\" doesn't look like a text file. Use a Markdown (.md) "
                                "or plain-text (.txt) file instead.")},
        {large, QStringLiteral("The reference file \"huge.txt\" is larger than 1 MB. Trim it or use a smaller file.")},
        {missing, QStringLiteral("The reference file \"gone.md\" wasn't found — it may have been moved or deleted "
                                 "(expected at ") +
                      missing + QStringLiteral(").")},
    };
    // Root reads any file whatever its mode; the process's own memory file
    // exists but fails on the first read, as an unreadable file does.
    const QString unreadablePath = ::geteuid() != 0 ? unreadable : QStringLiteral("/proc/self/mem");
    cases.push_back({unreadablePath, QStringLiteral("The reference file \"") + QFileInfo(unreadablePath).fileName() +
                                         QStringLiteral("\" couldn't be read (") + unreadablePath +
                                         QStringLiteral(").")});
    // The cases share one controller, so from the second on an older error is already showing and
    // has to be replaced by the new message. The link, in contrast, must survive all of them.
    for (const Case& c : cases) {
        QCoro::waitFor(editor.linkFile(c.path));
        EXPECT_EQ(editor.linkError(), c.message);
        EXPECT_EQ(editor.referencePath(), good) << "the earlier link stays";
    }

    // A good file after the failures: it replaces the link and also clears the error the last case
    // left behind.
    QCoro::waitFor(editor.linkFile(exact));
    EXPECT_EQ(editor.referencePath(), exact) << "exactly 1 MiB is accepted";
    EXPECT_FALSE(editor.linkError().has_value());
    // This wait relies on linking having dropped the status of glossary.md. With the old one still
    // there it would end at once and the next line would read 14 B.
    waitForStatus(editor);
    EXPECT_EQ(editor.statusLine(), m_dir.path() + QStringLiteral(" · 1 MB"));

    // Removing the link takes its status along, so no size remains for a file that is no longer
    // linked.
    editor.removeLink();
    EXPECT_FALSE(editor.referencePath().has_value());
    EXPECT_FALSE(editor.referenceStatus().has_value());
}

TEST_F(PresetEditorControllerTest, StatusLinesOfAnEditedPreset) {
    // Twice the limit. A saved preset can point at a file that has grown since, so the controller
    // accepts the path and reports the size as an error instead of refusing it.
    const QString grown = write(QStringLiteral("grown.md"), QByteArray(2 * 1048576, 'a'));
    CustomPreset preset{QStringLiteral("custom.preset.1"), QStringLiteral("Guide"), QStringLiteral("Use it"),
                        ModelTier::advanced, grown};
    PresetEditorController tooLarge(preset);
    // Read before waitForStatus runs the event loop. A check that is still pending shows a neutral
    // text and not an error.
    EXPECT_EQ(tooLarge.statusLine(), QStringLiteral("Checking…"));
    EXPECT_FALSE(tooLarge.statusIsError());
    waitForStatus(tooLarge);
    EXPECT_EQ(tooLarge.statusLine(), QStringLiteral("2 MB — larger than the 1 MB limit."));
    EXPECT_TRUE(tooLarge.statusIsError());
    EXPECT_EQ(tooLarge.tier(), ModelTier::advanced);

    // This path was never written, so the check finds nothing there. The link is kept and the text
    // asks the user to relink or remove it.
    preset.referenceFile = m_dir.filePath(QStringLiteral("deleted.md"));
    PresetEditorController gone(preset);
    waitForStatus(gone);
    EXPECT_EQ(gone.statusLine(),
              QStringLiteral("File not found — it may have been moved or deleted. Relink or remove it."));
    EXPECT_TRUE(gone.statusIsError());
}

TEST_F(PresetEditorControllerTest, ImportAppendsAfterOneBlankLineAndErrorsGoToTheInstruction) {
    // A UTF-8 byte order mark, a blank line, an indent and trailing newlines surround the text.
    // The import has to strip all of it, the mark included, to leave "Be brief."
    const QString notes = write(QStringLiteral("notes.txt"), "\xEF\xBB\xBF\n  Be brief.\n\n");
    // The length of 3 keeps the NUL and the "b" after it; without it the file would hold just "a",
    // which is plain text.
    const QString binary = write(QStringLiteral("data.bin"), QByteArray("a\0b", 3));
    PresetEditorController editor(std::nullopt);
    // Attached before setInstruction below, so the count of 1 after the import also shows that
    // setting the text directly does not emit the signal.
    QSignalSpy replaced(&editor, &PresetEditorController::instructionReplaced);
    editor.setInstruction(QStringLiteral("Rewrite politely.\n\n\n  "));
    QCoro::waitFor(editor.importFile(notes));
    // The trailing newlines and spaces of the old text are cut before joining, so its three line
    // breaks become two: one blank line, however many there were.
    EXPECT_EQ(editor.instruction(), QStringLiteral("Rewrite politely.\n\nBe brief."));
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_FALSE(editor.referencePath().has_value()) << "importing does not link";

    QCoro::waitFor(editor.importFile(binary));
    EXPECT_TRUE(editor.importError().has_value());
    EXPECT_EQ(editor.instruction(), QStringLiteral("Rewrite politely.\n\nBe brief.")) << "nothing else changes";
    editor.setInstruction(editor.instruction() + u'!');
    EXPECT_FALSE(editor.importError().has_value()) << "typing clears the import error";

    // With no text to append to, the import must not put a blank line in front.
    PresetEditorController empty(std::nullopt);
    QCoro::waitFor(empty.importFile(notes));
    EXPECT_EQ(empty.instruction(), QStringLiteral("Be brief."));
}

TEST_F(PresetEditorControllerTest, ALinkedFileWithABlankInstructionOffersTheReferenceInstruction) {
    const QString guide = write(QStringLiteral("guide.md"), "# Style\n");
    PresetEditorController editor(std::nullopt);
    // Spaces alone count as a blank instruction, but the offer also needs a linked file, so it is
    // not made yet.
    editor.setInstruction(QStringLiteral("  "));
    EXPECT_FALSE(editor.offersReferenceInstruction());
    QCoro::waitFor(editor.linkFile(guide));
    EXPECT_TRUE(editor.offersReferenceInstruction());
    // Fills in the instruction, and the offer ends by the same rule that made it: the text is no
    // longer blank.
    editor.useReferenceInstruction();
    EXPECT_EQ(editor.instruction(), QStringLiteral("Follow the instructions in the reference file."));
    EXPECT_FALSE(editor.offersReferenceInstruction());
    editor.setName(QStringLiteral("Styled"));
    editor.setTier(ModelTier::light);
    const std::optional<PresetEditorResult> result = editor.result();
    ASSERT_TRUE(result.has_value());
    // The braces fill the fields in their declared order, with the instruction ahead of the name.
    // The outer parentheses keep the macro from splitting the argument at the commas.
    EXPECT_EQ(*result, (PresetEditorResult{QStringLiteral("Follow the instructions in the reference file."),
                                           QStringLiteral("Styled"), guide, ModelTier::light}));
}

} // namespace
