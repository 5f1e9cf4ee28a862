/*
 * Checks that the captured-text holder starts with an empty string and signals a change only when
 * its value really differs.
 */
#include "state/captured_text_notifier.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(CapturedText, StartsEmptyAndNotifiesOnlyRealChanges) {
    CapturedTextNotifier holder;
    QSignalSpy changes(&holder, &StateNotifierBase::changed);
    EXPECT_EQ(holder.value(), QString());

    holder.set(QStringLiteral("«selected text»"));
    EXPECT_EQ(holder.value(), QStringLiteral("«selected text»"));
    holder.set(QStringLiteral("«selected text»"));
    EXPECT_EQ(changes.count(), 1);

    holder.set(QStringLiteral("working text"));
    holder.clear();
    EXPECT_EQ(holder.value(), QString());
    holder.clear();
    // Three signals: the first text, the second text and the first clear; both repeats stay
    // silent.
    EXPECT_EQ(changes.count(), 3);
}
