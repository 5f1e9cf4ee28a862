// The reference-file chip on real files: the whole path while the check runs,
// then the name and size, and " · not found" in the error colour once the
// file is gone; a newer path replaces a pending check.

#include "ui/preferences/reference_file_chip.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Creates the reference-file chip on temporary files and links and reads its text, tool tip and
// error state once the check has answered. The check finishes through the event loop, so the tests
// wait with waitChecked, which runs the loop until a status is there or 5 seconds pass. That works
// after a refresh or a new path only because the chip forgets its old status first.
bool waitChecked(ReferenceFileChip& chip) {
    return QTest::qWaitFor([&] { return chip.status().has_value(); }, 5000);
}

TEST(ReferenceFileChip, ShowsSizeThenNotFoundAfterDeletion) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("style guide.md"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1536 bytes are 1.5 times 1024, which gives "1.5 KB" below.
        file.write(QByteArray(1536, 'x'));
    }
    ReferenceFileChip chip(path);
    if (!chip.status()) { // the check may already have answered
        EXPECT_EQ(chip.text(), path) << "the whole path while the check runs";
    }
    EXPECT_EQ(chip.toolTip(), path);
    ASSERT_TRUE(waitChecked(chip));
    EXPECT_EQ(chip.text(), QStringLiteral("style guide.md · 1.5 KB"));
    EXPECT_FALSE(chip.isMissing());
    EXPECT_EQ(chip.accessibleName(), chip.text());

    ASSERT_TRUE(QFile::remove(path));
    // Had refresh() kept the old status, the wait would return at once and the chip would still
    // read 1.5 KB.
    chip.refresh();
    ASSERT_TRUE(waitChecked(chip));
    EXPECT_EQ(chip.text(), QStringLiteral("style guide.md · not found"));
    EXPECT_TRUE(chip.isMissing());
}

TEST(ReferenceFileChip, ANewPathReplacesThePendingCheck) {
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("a.txt"));
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("12345");
    }
    ReferenceFileChip chip(dir.filePath(QStringLiteral("missing.txt")));
    // Attached after construction and before the path changes. A count of 1 at the end means that
    // the answer for missing.txt was not announced as well.
    QSignalSpy changed(&chip, &ReferenceFileChip::statusChanged);
    chip.setPath(small);
    ASSERT_TRUE(waitChecked(chip));
    QTest::qWait(50); // the first check's answer, if it came late, must not win
    EXPECT_EQ(chip.text(), QStringLiteral("a.txt · 5 B"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(ReferenceFileChip, ALinkShowsWhereItLeadsAndSomethingOtherThanAFileIsAnError) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real guide.md"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
    }
    const QString link = dir.filePath(QStringLiteral("guide.md"));
    ASSERT_TRUE(QFile::link(target, link));
    ReferenceFileChip chip(link);
    ASSERT_TRUE(waitChecked(chip));
    // The size is that of the target, 2048 bytes, and not of the link itself. The text keeps the
    // link's own name in front of the arrow.
    EXPECT_EQ(chip.text(), QStringLiteral("guide.md → ") + target + QStringLiteral(" · 2 KB"));
    EXPECT_EQ(chip.toolTip(), target);
    EXPECT_FALSE(chip.isMissing());

    const QString toProc = dir.filePath(QStringLiteral("status.md"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), toProc));
    chip.setPath(toProc);
    // Waits for the status of this very path, so an answer that belongs to the earlier link cannot
    // end the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chip.status() && chip.status()->path == toProc; }, 5000));
    // Only the start is compared, because /proc/self leads to a folder named after the process id,
    // which differs from run to run.
    EXPECT_TRUE(chip.text().startsWith(QStringLiteral("status.md → /proc/")));
    EXPECT_TRUE(chip.text().endsWith(QStringLiteral(" · not a regular file")));
    EXPECT_TRUE(chip.isMissing()) << "shown in the error colour";
}

} // namespace
