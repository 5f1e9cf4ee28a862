#include "app/desktop/single_instance.h"

#include <QFile>
#include <QFuture>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {

// The second start talks to the first from another thread, as a second
// process would, while this thread's event loop serves the first.
bool notifyFromAnotherThread(const QString& path) {
    QFuture<bool> answer = QtConcurrent::run([path] { return SingleInstance(path).notifyRunningInstance(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isFinished(); }, 10000));
    return answer.result();
}

TEST(SingleInstance, SecondStartReachesTheFirstWhichShowsItsWindow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    SingleInstance first(path);
    EXPECT_FALSE(first.notifyRunningInstance()); // nobody there yet
    ASSERT_TRUE(first.listen());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    EXPECT_TRUE(notifyFromAnotherThread(path));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(notifyFromAnotherThread(path));
    EXPECT_EQ(shown.size(), 2);
}

TEST(SingleInstance, StaleSocketOfACrashedRunIsReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    {
        QFile leftover(path);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(path);
    EXPECT_FALSE(instance.notifyRunningInstance());
    ASSERT_TRUE(instance.listen());
    QSignalSpy shown(&instance, &SingleInstance::showRequested);
    EXPECT_TRUE(notifyFromAnotherThread(path));
    EXPECT_EQ(shown.size(), 1);
}

TEST(SingleInstance, SocketIsPrivateToTheUser) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    SingleInstance instance(path);
    ASSERT_TRUE(instance.listen());
    const QFile::Permissions permissions = QFile::permissions(path);
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

} // namespace
