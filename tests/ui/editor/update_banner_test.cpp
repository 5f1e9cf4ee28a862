// The update banner over the real scheduler and update service, with the
// release feed served from 127.0.0.1: a newer release shows the notice and
// its buttons act on the scheduler; a feed that is unreachable or answers
// garbage shows nothing and leaves a line in the log.

#include "ui/ui_test_fixture.h"

#include "core/preferences/preference_store.h"
#include "support/local_http_server.h"
#include "ui/editor/update_banner.h"
#include "updates/update_scheduler.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Collects the messages of one logging category while it lives.
class LogCapture {
public:
    // A Qt message handler is a plain function pointer with no object behind it, so the category
    // and the lines have to be static. Only one capture may live at a time: a second one would
    // clear the lines of the first and change its category. The category is set before the handler
    // is installed, so the first message is already filtered correctly.
    explicit LogCapture(const char* category) {
        s_category = category;
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    // Runs on an early return from a failed ASSERT too, so the capture does not outlast its scope.
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    QStringList lines() const {
        // Qt calls the handler on whichever thread logs, so the list is copied under the lock that
        // guards the append.
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
        // The category pointer may be null, and the comparison is by content, not by address.
        // Messages of other categories are dropped here instead of being passed to m_previous.
        if (context.category && QByteArray(context.category) == s_category) {
            QMutexLocker lock(&s_mutex);
            s_lines.append(message);
        }
    }

    static inline QMutex s_mutex;
    static inline QByteArray s_category;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class UpdateBannerTest : public UiTestFixture {
protected:
    void SetUp() override {
        // The server has to listen first, because its base URL goes into the state. A fatal
        // failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(m_server.listen());
        makeState(m_server.baseUrl().toString());
    }

    void TearDown() override {
        // The banner was given the scheduler of the state, so the window goes before the base
        // class tears down.
        m_window.reset();
        UiTestFixture::TearDown();
    }

    // A window with the banner above some content, as the full window places it.
    UpdateBanner& showBanner() {
        // The window owns the layout, the banner and the label as children. m_banner and m_content
        // are plain pointers that dangle once m_window is reset.
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 200);
        auto* layout = new QVBoxLayout(m_window.get());
        // Without margins and spacing the label's y equals the room the banner takes, which the
        // tests compare with 0 and kHeight.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_banner = new UpdateBanner(state().updateScheduler(), m_window.get());
        m_content = new QLabel(QStringLiteral("content"), m_window.get());
        layout->addWidget(m_banner);
        layout->addWidget(m_content, 1);
        m_window->show();
        // An ASSERT would not compile here: it expands to a bare return, and this function returns
        // a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return *m_banner;
    }

    // Blocks until the coroutine is done but keeps an event loop running meanwhile, so network
    // replies are still handled. Replies must be queued before this call.
    void runAutomaticCheck() { QCoro::waitFor(state().updateScheduler().start()); }

    LocalHttpServer m_server;
    std::unique_ptr<QWidget> m_window;
    UpdateBanner* m_banner = nullptr;
    QLabel* m_content = nullptr;
};

TEST_F(UpdateBannerTest, ANewerReleaseShowsTheNoticeWithItsButtons) {
    m_server.enqueue(HttpResponse::json(R"({"version":"99.0.0"})"));
    UpdateBanner& banner = showBanner();
    EXPECT_FALSE(banner.isVisible());
    // Hidden, the banner takes no room: the content starts at the top.
    EXPECT_EQ(m_content->y(), 0);

    runAutomaticCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.isVisible(); }, 5000));
    // Fatal, because the next line takes the first request of the list.
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().first().path(), QByteArray("/tandry-text/latest.json"));
    EXPECT_EQ(banner.message(), QStringLiteral("Tandry Text 99.0.0 is available."));
    // Showing the banner only posts a layout request; the label moves once that event has been
    // handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_content->y(), UpdateBanner::kHeight);

    EXPECT_EQ(banner.changelogButton()->text(), QStringLiteral("View changelog"));
    EXPECT_EQ(banner.skipButton()->text(), QStringLiteral("Skip this version"));
    EXPECT_EQ(banner.dismissButton()->toolTip(), QStringLiteral("Dismiss"));
    for (QWidget* control :
         std::initializer_list<QWidget*>{banner.changelogButton(), banner.skipButton(), banner.dismissButton()})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    EXPECT_EQ(banner.dismissButton()->accessibleName(), QStringLiteral("Dismiss"));

    // The spy has to exist before the click. The click is delivered synchronously, so the count
    // can be read straight after it.
    QSignalSpy changelog(&banner, &UpdateBanner::changelogRequested);
    QTest::mouseClick(banner.changelogButton(), Qt::LeftButton);
    EXPECT_EQ(changelog.count(), 1);
    // Opening the changelog keeps the notice.
    EXPECT_TRUE(banner.isVisible());
}

TEST_F(UpdateBannerTest, SkipHidesTheBannerAndRemembersTheVersion) {
    m_server.enqueue(HttpResponse::json(R"({"version":"99.0.0"})"));
    UpdateBanner& banner = showBanner();
    runAutomaticCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.isVisible(); }, 5000));

    QTest::mouseClick(banner.skipButton(), Qt::LeftButton);
    EXPECT_FALSE(banner.isVisible());
    EXPECT_TRUE(banner.message().isEmpty());
    EXPECT_EQ(state().appSettings().value().skippedUpdateVersion, QStringLiteral("99.0.0"));
    // Skipping also clears the scheduler's value, so the notice is gone at its source and not just
    // hidden in the widget.
    EXPECT_FALSE(state().updateScheduler().value().has_value());
}

TEST_F(UpdateBannerTest, DismissHidesTheBannerForThisRunOnly) {
    m_server.enqueue(HttpResponse::json(R"({"version":"99.0.0"})"));
    UpdateBanner& banner = showBanner();
    runAutomaticCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.isVisible(); }, 5000));

    QTest::mouseClick(banner.dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(banner.isVisible());
    // The difference from skipping: no version is written to the settings.
    EXPECT_FALSE(state().appSettings().value().skippedUpdateVersion.has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_content->y(), 0);
}

TEST_F(UpdateBannerTest, TurningAutomaticChecksOffRemovesTheBanner) {
    m_server.enqueue(HttpResponse::json(R"({"version":"99.0.0"})"));
    UpdateBanner& banner = showBanner();
    runAutomaticCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.isVisible(); }, 5000));
    // The banner may go only after further events, hence the wait instead of a direct check.
    state().appSettings().setAutoUpdateCheckEnabled(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !banner.isVisible(); }, 5000));
}

TEST_F(UpdateBannerTest, ASkippedVersionIsNotAnnounced) {
    state().appSettings().skipUpdateVersion(QStringLiteral("99.0.0"));
    m_server.enqueue(HttpResponse::json(R"({"version":"99.0.0"})"));
    UpdateBanner& banner = showBanner();
    runAutomaticCheck();
    // Proves that the check really ran; without it, a check that never asked the feed would pass
    // as well.
    ASSERT_EQ(m_server.requests().size(), 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(banner.isVisible());
}

// One way for the feed to fail. An empty serve queues no reply, and unreachable points the state
// at a port without a listener.
struct BadFeed {
    const char* name;
    std::function<void(LocalHttpServer&)> serve;
    bool unreachable = false;
};

TEST_F(UpdateBannerTest, AnUnreachableOrBrokenFeedShowsNoBannerAndLogsALine) {
    const BadFeed cases[] = {
        {"not JSON", [](LocalHttpServer& s) { s.enqueue(HttpResponse::make(200, "<html>oops</html>", "text/html")); }},
        {"JSON without a version", [](LocalHttpServer& s) { s.enqueue(HttpResponse::json(R"({"downloads":{}})")); }},
        {"a JSON array", [](LocalHttpServer& s) { s.enqueue(HttpResponse::json("[1,2,3]")); }},
        {"server error", [](LocalHttpServer& s) { s.enqueue(HttpResponse::make(500, "boom", "text/plain")); }},
        {"connection dropped", [](LocalHttpServer& s) { s.enqueue(HttpResponse::closeWithoutReply()); }},
        {"nothing listening", {}, true},
    };
    for (const BadFeed& feed : cases) {
        SCOPED_TRACE(feed.name);
        // The old banner goes before makeState sets up the next state and its scheduler.
        m_window.reset();
        if (feed.unreachable)
            makeState(QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::unusedPort()));
        else
            makeState(m_server.baseUrl().toString());
        // Calling an empty std::function throws, and the unreachable case has none.
        if (feed.serve)
            feed.serve(m_server);
        UpdateBanner& banner = showBanner();
        // Created anew in each round, which empties the lines, so a message from an earlier case
        // cannot satisfy this one.
        LogCapture log("tandry.updates");
        runAutomaticCheck();
        // Handles pending events first, so a banner that shows up late is still caught.
        QCoreApplication::processEvents();
        EXPECT_FALSE(banner.isVisible());
        EXPECT_FALSE(state().updateScheduler().value().has_value());
        EXPECT_FALSE(log.lines().isEmpty());
        // A failed check is not recorded, so the next start tries again.
        EXPECT_FALSE(state().preferences().getInt(UpdateScheduler::kLastCheckKey).has_value());
    }
}

TEST_F(UpdateBannerTest, PicturesOfTheBannerInBothThemes) {
    // The version must be newer than the running one, or no banner appears to be pictured.
    m_server.enqueue(HttpResponse::json(R"({"version":"2.4.0"})"));
    UpdateBanner& banner = showBanner();
    runAutomaticCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.isVisible(); }, 5000));
    useTheme(ThemeMode::light);
    screenshot(banner, QStringLiteral("update_banner_light"));
    useTheme(ThemeMode::dark);
    screenshot(banner, QStringLiteral("update_banner_dark"));
    // Too narrow for the whole line: the text is cut with an ellipsis, the buttons stay.
    m_window->resize(420, 200);
    QCoreApplication::processEvents();
    const auto* text = banner.findChild<QLabel*>(QStringLiteral("updateBannerText"));
    // findChild returns null when no label has this object name, and the next line dereferences
    // it.
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().endsWith(QChar(0x2026)) || text->text().isEmpty()) << text->text().toStdString();
    EXPECT_TRUE(banner.dismissButton()->isVisible());
    screenshot(banner, QStringLiteral("update_banner_narrow_dark"));
}

} // namespace
