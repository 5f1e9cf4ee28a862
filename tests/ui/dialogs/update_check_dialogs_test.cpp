// The manual update check: what the result dialog says for each outcome, and
// the whole road against a release feed on 127.0.0.1 (progress indicator that
// cannot be dismissed, then the dialog; the changelog only on request; nothing
// recorded for the automatic schedule).

#include "ui/ui_test_fixture.h"

#include "core/preferences/preference_store.h"
#include "support/local_http_server.h"
#include "ui/dialogs/update_check_dialogs.h"
#include "updates/update_scheduler.h"
#include "updates/update_service.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QPushButton>

namespace {

using namespace std::chrono_literals;

// Fills in the version alone; the remaining fields keep their defaults.
LatestRelease release(const char* version) {
    LatestRelease result;
    result.version = QString::fromLatin1(version);
    return result;
}

// Tests the mapping from status to wording on its own, with no window, server or fixture. The
// statuses are handed over ready made, so no versions are compared here.
TEST(UpdateResultContentTest, EachOutcomeHasItsTitleTextAndButtons) {
    struct Case {
        UpdateStatus status;
        UpdateResultContent content;
    };
    // Only an available update has a detail line and offers the changelog. Being ahead of the
    // latest release shares its title with being up to date and differs in the text. A failed
    // check shows its message unchanged.
    const Case cases[] = {
        {UpdateUpToDate{"1.4.2"}, {"You're up to date", "You're on the latest version (v1.4.2).", {}, false}},
        {UpdateAheadOfLatest{"1.5.0", release("1.5.0-beta.1")},
         {"You're up to date", "You're on v1.5.0, which is newer than the latest release (v1.5.0-beta.1).", {}, false}},
        {UpdateAvailable{release("1.5.0")},
         {"Update available", "Version 1.5.0 is available.",
          "Open the changelog to see what's new and download the update.", true}},
        {UpdateCheckFailed{UpdateService::kConnectionFailedMessage},
         {"Update check failed", "Couldn't check for updates. Check your connection and try again.", {}, false}},
        {UpdateCheckFailed{UpdateService::kMalformedMessage},
         {"Update check failed", "The update information was malformed. Please try again later.", {}, false}},
    };
    for (const Case& c : cases) {
        const UpdateResultContent content = updateResultContent(c.status);
        EXPECT_EQ(content.title, c.content.title);
        EXPECT_EQ(content.text, c.content.text);
        EXPECT_EQ(content.detail, c.content.detail);
        // The expected text is added to the message because the flag alone would not tell which
        // case failed.
        EXPECT_EQ(content.offersChangelog, c.content.offersChangelog) << c.content.text.toStdString();
    }
}

// Runs the update check against a local server that hands out the answers a test has queued. Each
// test gets a new fixture object, so the queue and the changelog counter start fresh.
class UpdateCheckDialogsTest : public UiTestFixture {
protected:
    void SetUp() override {
        // The server has to listen before its address is passed to the state, which the update
        // service is then taken from.
        ASSERT_TRUE(m_server.listen());
        makeState(m_server.baseUrl().toString());
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void TearDown() override {
        // The window and any dialogs it owns go before the base class cleans up, so they do not
        // outlive what that cleanup releases.
        m_window.reset();
        UiTestFixture::TearDown();
    }

    // Looks through the application's top-level widgets. Hidden ones are passed over, so a dialog
    // that has closed but is not yet deleted does not count.
    template <typename Dialog> static Dialog* visibleDialog() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Returns null after ten seconds without recording a failure itself, so each caller has to
    // assert on the result. The predicate stores the dialog as it tests for it, which saves a
    // second search.
    template <typename Dialog> static Dialog* waitForDialog() {
        Dialog* found = nullptr;
        if (!QTest::qWaitFor([&found] { return (found = visibleDialog<Dialog>()) != nullptr; }, 10'000))
            return nullptr;
        return found;
    }

    LocalHttpServer m_server;
    std::unique_ptr<QWidget> m_window;
    int m_changelogOpened = 0;
};

TEST_F(UpdateCheckDialogsTest, OfflineTheProgressStaysUpThenTheFailureDialogTellsWhy) {
    // The answer comes late, so the indicator can be looked at (and poked) meanwhile.
    HttpResponse late = HttpResponse::make(503, "down", "text/plain");
    late.headDelay = 400ms;
    // Queued before the check starts, so the answer is ready when the request comes in.
    m_server.enqueue(late);
    QCoro::Task<void> check = runUpdateCheck(m_window.get(), state().updateService(), [this] { ++m_changelogOpened; });

    auto* progress = waitForDialog<UpdateCheckProgressDialog>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isModal());
    EXPECT_FALSE(progress->accessibleName().isEmpty());
    // Tries both ways a user could dismiss the indicator, the Escape key and closing the window.
    // Neither may hide it while the request is running.
    QTest::keyClick(progress, Qt::Key_Escape);
    progress->close();
    EXPECT_TRUE(progress->isVisible());

    auto* result = waitForDialog<UpdateResultDialog>();
    ASSERT_NE(result, nullptr);
    // The indicator must be gone by the time the result shows, so the two are never visible
    // together.
    EXPECT_FALSE(visibleDialog<UpdateCheckProgressDialog>());
    EXPECT_EQ(result->heading()->text(), QStringLiteral("Update check failed"));
    // A 503 answer is worded like a failed connection; the user sees no status code.
    EXPECT_EQ(result->textLabel()->text(),
              QStringLiteral("Couldn't check for updates. Check your connection and try again."));
    EXPECT_EQ(result->changelogButton(), nullptr);
    EXPECT_EQ(result->closeButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(result->closeButton()->accessibleName(), QStringLiteral("OK"));
    screenshot(*result, QStringLiteral("update_check_failed_light"));
    QTest::mouseClick(result->closeButton(), Qt::LeftButton);
    // Runs the event loop until the check has finished. The dialog must be closed first, because
    // the check waits for it and this call would not return. The task can only be moved, not
    // copied.
    QCoro::waitFor(std::move(check));

    EXPECT_EQ(m_changelogOpened, 0);
    // The manual check leaves the automatic schedule alone.
    EXPECT_FALSE(state().preferences().getInt(UpdateScheduler::kLastCheckKey).has_value());
    EXPECT_FALSE(state().updateScheduler().value().has_value());
}

TEST_F(UpdateCheckDialogsTest, NothingListeningGivesTheConnectionMessage) {
    // Replaces the state made in SetUp() with one pointing at a port where nothing listens, so the
    // connection itself fails instead of an answer arriving.
    makeState(QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::unusedPort()));
    QCoro::Task<void> check = runUpdateCheck(m_window.get(), state().updateService(), {});
    auto* result = waitForDialog<UpdateResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->windowTitle(), QStringLiteral("Update check failed"));
    EXPECT_EQ(result->textLabel()->text(), UpdateService::kConnectionFailedMessage);
    // Unlike the progress indicator, the result dialog does close on Escape, and that also lets
    // the check finish.
    QTest::keyClick(result, Qt::Key_Escape);
    QCoro::waitFor(std::move(check));
    EXPECT_FALSE(visibleDialog<UpdateResultDialog>());
}

TEST_F(UpdateCheckDialogsTest, GarbageFromTheFeedGivesTheMalformedMessage) {
    // The length is given because the data begins with a zero byte; measured as a C string it
    // would be empty. Status and content type are those of a good answer, so only the body can
    // cause the failure.
    m_server.enqueue(HttpResponse::make(200, QByteArray("\x00\x01 not json", 12), "application/json"));
    QCoro::Task<void> check = runUpdateCheck(m_window.get(), state().updateService(), {});
    auto* result = waitForDialog<UpdateResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->textLabel()->text(), UpdateService::kMalformedMessage);
    QTest::mouseClick(result->closeButton(), Qt::LeftButton);
    QCoro::waitFor(std::move(check));
}

TEST_F(UpdateCheckDialogsTest, AnAvailableUpdateOpensTheChangelogOnlyWhenAsked) {
    // Goes through the same dialog twice, first declining and then accepting, to show that the
    // button alone decides.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "Open Changelog" : "Later");
        // Each check uses up one answer, so every pass queues its own. The null notes_url must not
        // make the answer count as malformed.
        m_server.enqueue(HttpResponse::json(R"({"version":"99.1.0","notes_url":null})"));
        // The counter belongs to the fixture and would otherwise carry over into the next pass.
        m_changelogOpened = 0;
        QCoro::Task<void> check =
            runUpdateCheck(m_window.get(), state().updateService(), [this] { ++m_changelogOpened; });
        auto* result = waitForDialog<UpdateResultDialog>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->heading()->text(), QStringLiteral("Update available"));
        EXPECT_EQ(result->textLabel()->text(), QStringLiteral("Version 99.1.0 is available."));
        ASSERT_NE(result->detailLabel(), nullptr);
        EXPECT_EQ(result->detailLabel()->text(),
                  QStringLiteral("Open the changelog to see what's new and download the update."));
        ASSERT_NE(result->changelogButton(), nullptr);
        EXPECT_EQ(result->changelogButton()->text(), QStringLiteral("Open Changelog"));
        EXPECT_EQ(result->closeButton()->text(), QStringLiteral("Later"));
        if (open) {
            // Done only in the last pass, so the switch to dark does not affect another one.
            useTheme(ThemeMode::dark);
            screenshot(*result, QStringLiteral("update_check_available_dark"));
        }
        QTest::mouseClick(open ? result->changelogButton() : result->closeButton(), Qt::LeftButton);
        QCoro::waitFor(std::move(check));
        // Read after the check has finished, when the callback has had its chance to run: 0 for
        // "Later", 1 for "Open Changelog".
        EXPECT_EQ(m_changelogOpened, open ? 1 : 0);
    }
    // Skipped versions and the schedule play no part in a manual check.
    EXPECT_FALSE(state().preferences().getInt(UpdateScheduler::kLastCheckKey).has_value());
}

TEST_F(UpdateCheckDialogsTest, UpToDateAndAheadSayWhichVersionRuns) {
    // Feeding back the running version keeps the test valid whatever version the app has.
    const QString current = state().appVersion();
    m_server.enqueue(HttpResponse::json(QStringLiteral(R"({"version":"%1"})").arg(current).toUtf8()));
    QCoro::Task<void> check = runUpdateCheck(m_window.get(), state().updateService(), {});
    auto* result = waitForDialog<UpdateResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->heading()->text(), QStringLiteral("You're up to date"));
    EXPECT_EQ(result->textLabel()->text(), QStringLiteral("You're on the latest version (v%1).").arg(current));
    QTest::mouseClick(result->closeButton(), Qt::LeftButton);
    QCoro::waitFor(std::move(check));

    // A release older than the running version is reported as such and not offered as an update.
    m_server.enqueue(HttpResponse::json(R"({"version":"0.0.1"})"));
    // Needs a task of its own, since the first was moved into waitFor(). That one has finished by
    // now, so the dialog found next belongs to this check.
    QCoro::Task<void> second = runUpdateCheck(m_window.get(), state().updateService(), {});
    result = waitForDialog<UpdateResultDialog>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->textLabel()->text(),
              QStringLiteral("You're on v%1, which is newer than the latest release (v0.0.1).").arg(current));
    QTest::mouseClick(result->closeButton(), Qt::LeftButton);
    QCoro::waitFor(std::move(second));
}

} // namespace
