// A failed save of the settings reaches the user as a notice, once per run of
// failures, with a real preference file whose folder cannot be written.

#include "core/preferences/preference_store.h"
#include "desktop/preferences_save_notice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Notice {
    QString title;
    QString text;
};

TEST(PreferencesSaveNotice, AFailedSaveIsShownOnceUntilASaveSucceedsAgain) {
    QTemporaryDir dir;
    // A regular file where the settings folder should be: nothing can be saved.
    const QString folder = dir.filePath(QStringLiteral("settings"));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    PreferenceStore store(folder + QStringLiteral("/preferences.json"));
    QList<Notice> notices;
    PreferencesSaveNotice notice(store, [&notices](const QString& title, const QString& text) {
        notices.append({title, text});
    });

    store.setBool("auto_paste_enabled", false);
    store.flush();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].title, QStringLiteral("Settings not saved"));
    EXPECT_TRUE(
        notices[0].text.startsWith(QStringLiteral("Your changes could not be saved (cannot create the folder ")))
        << notices[0].text.toStdString();
    EXPECT_TRUE(notices[0].text.endsWith(
        QStringLiteral("They stay in effect until Tandry Text quits; the settings file keeps its earlier content.")));

    store.setInt("launch_at_login_prompt_count", 2);
    store.flush();
    EXPECT_EQ(notices.size(), 1) << "one notice for the whole run of failures";

    // Room again: the next save succeeds, and a later failure is news again.
    ASSERT_TRUE(QFile::remove(folder));
    store.setInt("launch_at_login_prompt_count", 3);
    store.flush();
    EXPECT_EQ(notices.size(), 1);
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/preferences.json")));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    store.setInt("launch_at_login_prompt_count", 4);
    store.flush();
    EXPECT_EQ(notices.size(), 2);
}

} // namespace
