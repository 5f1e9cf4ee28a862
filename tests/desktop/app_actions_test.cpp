/*
 * Drives the application's actions against a real window and window service, with a fake screen
 * and a URL recorder in place of the desktop. Dialogs are replaced by coroutines that record their
 * call, wait for a signal or throw, so a test can look at the state before, during and after a
 * dialog. An action brings up the full window first, then runs its dialog while an open flag is
 * set, and clears the flag when the dialog ends in whatever way. Web actions skip all of that and
 * go straight to the URL opener.
 */
#include "desktop/app_actions.h"

#include "desktop/window_service.h"
#include "platform/window_hints.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "support/fake_screen_info.h"
#include "support/fake_url_opener.h"
#include "support/test_app_state.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

// Holds a dialog open until the test lets it close.
class DialogGate final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void closed();
};

namespace {

// Runs a task to its end without letting an exception escape into the event
// loop; answers whether it threw.
struct Outcome {
    // Set last, after a normal end as well as after an exception, so waiting on it covers both.
    bool done = false;
    bool threw = false;
};
// The task is taken by value and so lives in the coroutine's frame. The outcome is only referenced
// and must outlive the run.
QCoro::Task<void> observe(QCoro::Task<void> task, Outcome& outcome) {
    try {
        co_await std::move(task);
    } catch (const std::exception&) {
        outcome.threw = true;
    }
    outcome.done = true;
}

// Member order matters here: window, screens and hints are declared before the window service that
// is built from them, and actions comes last, so it is destroyed before everything it refers to.
class AppActionsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;
    QWidget window;
    FakeScreenInfo screens;
    NoWindowHints hints;
    WindowService windows{window, screens, hints};
    RecordingUrlOpener urls;
    // Read through a lambda on each request, so a test can set it to null after the actions object
    // has been built.
    QWidget* dialogParent = &window;
    std::unique_ptr<AppActions> actions;

    // The pointer lies inside the single display, which gives window placement one definite screen
    // to work with.
    void SetUp() override {
        state = makeTestAppState(dir);
        screens.displayList = {DisplayInfo{QRect(0, 0, 1920, 1080), QPoint(0, 0), QSize(1920, 1040)}};
        screens.pointer = QPoint(100, 100);
        actions = std::make_unique<AppActions>(AppActions::Dependencies{windows, state->appMode(), state->appSettings(),
                                                                        urls, [this] { return dialogParent; }});
    }
    void TearDown() override { window.hide(); }

    // Keeps the runner while the event loop turns, for at most two seconds. A failed ASSERT here
    // leaves only this helper; the calling test carries on.
    void finish(QCoro::Task<void> task, Outcome& outcome) {
        auto runner = observe(std::move(task), outcome);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.done; }, 2000));
    }

    // Puts the window into the palette, as a capture would.
    void openPalette() {
        // Mode and window shape are separate state, so both have to be set to match a real
        // palette.
        state->appMode().setMode(AppMode::palette);
        windows.showPalette(PalettePosition::bottomRight, {550, 450});
    }
};

// The addresses must arrive in call order, and with no window shown at any point.
TEST_F(AppActionsTest, WebActionsOpenTheProductPages) {
    actions->openDocumentation();
    actions->openChangelog();
    actions->openWebsite();
    EXPECT_EQ(urls.opened, (QList<QUrl>{QUrl("https://www.korvane.software/tandry-text/docs/"),
                                        QUrl("https://www.korvane.software/tandry-text/changelog/"),
                                        QUrl("https://www.korvane.software/tandry-text/")}));
    // They need no window.
    EXPECT_FALSE(window.isVisible());
}

// The recorder is shared by all passes and never cleared, so it must stay empty throughout.
TEST_F(AppActionsTest, AddressesThatDoNotParseAreIgnored) {
    for (const QString& origin : {QStringLiteral("https://exa mple.com"), QStringLiteral("not a web address"),
                                  QStringLiteral(""), QStringLiteral("https://[::1")}) {
        // This is a second actions object on the same state and windows; only the origin differs.
        AppActions broken(AppActions::Dependencies{windows, state->appMode(), state->appSettings(), urls,
                                                   [this] { return dialogParent; }, origin});
        broken.openDocumentation();
        broken.openChangelog();
        broken.openWebsite();
        EXPECT_TRUE(urls.opened.isEmpty()) << origin.toStdString();
    }
}

// The dialog stub samples the window while it runs, which proves the reshaping happens before the
// dialog and not merely by the end.
TEST_F(AppActionsTest, SettingsOverThePaletteTurnsItIntoTheFullWindowFirst) {
    openPalette();
    std::optional<QString> openedAt;
    // These start at the values that would fail, so a dialog that never ran cannot pass the
    // checks.
    bool wasPaletteShape = true;
    AppMode modeWhenOpened = AppMode::palette;
    AppActions::Dialogs dialogs;
    dialogs.preferences = [&](QWidget* parent, QString section) -> QCoro::Task<void> {
        EXPECT_EQ(parent, &window);
        openedAt = section;
        wasPaletteShape = windows.inPaletteLayout() || window.windowFlags().testFlag(Qt::FramelessWindowHint);
        modeWhenOpened = state->appMode().value();
        co_return;
    };
    actions->setDialogs(dialogs);

    Outcome outcome;
    finish(actions->openPreferences(), outcome);

    // An engaged optional holding an empty string means the dialog ran without a section; had it
    // not run, the optional would still be empty.
    EXPECT_EQ(openedAt, QString());
    EXPECT_FALSE(wasPaletteShape);
    EXPECT_EQ(modeWhenOpened, AppMode::fullWindow);
    EXPECT_TRUE(window.isVisible());
    // The palette was 550 by 450, so this size can only come from the change to the full window.
    EXPECT_EQ(window.size(), QSize(1000, 700));
    EXPECT_FALSE(actions->isPreferencesOpen());

    Outcome second;
    finish(actions->openPreferences(QStringLiteral("hotkeys")), second);
    EXPECT_EQ(openedAt, QStringLiteral("hotkeys"));
}

// Mode and shape already agree here, so the action only has to show the window. A reshape would
// replace the 1200 by 800 geometry with the default 1000 by 700.
TEST_F(AppActionsTest, AHiddenFullWindowIsShownAgainWithoutReshaping) {
    windows.showFullWindow();
    window.setGeometry(200, 150, 1200, 800);
    windows.hideWindow();

    Outcome outcome;
    finish(actions->showAbout(), outcome);

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(200, 150, 1200, 800));
    EXPECT_EQ(state->appMode().value(), AppMode::fullWindow);
}

TEST_F(AppActionsTest, PaletteModeWithAFullWindowShapeIsStillReshaped) {
    // The palette screen was asked for, but the window kept the full shape.
    windows.showFullWindow();
    // A size other than the default makes the reshape visible.
    window.setGeometry(200, 150, 1200, 800);
    state->appMode().setMode(AppMode::palette);

    Outcome outcome;
    finish(actions->checkForUpdates(), outcome);

    EXPECT_EQ(window.size(), QSize(1000, 700));
    EXPECT_EQ(state->appMode().value(), AppMode::fullWindow);
}

// The gate keeps the first dialog suspended, so the second request meets a flag that is still set.
TEST_F(AppActionsTest, ADialogThatIsShowingIsNotOpenedTwice) {
    DialogGate gate;
    int opened = 0;
    AppActions::Dialogs dialogs;
    dialogs.about = [&](QWidget*) -> QCoro::Task<void> {
        ++opened;
        co_await qCoro(&gate, &DialogGate::closed);
    };
    actions->setDialogs(dialogs);

    Outcome first;
    Outcome second;
    // A QCoro task runs at once up to its first suspension, so the dialog has been counted before
    // the event loop gets a turn.
    auto firstRunner = observe(actions->showAbout(), first);
    auto secondRunner = observe(actions->showAbout(), second);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(actions->isAboutOpen());
    // The second request returns at once; the first waits for the dialog.
    EXPECT_TRUE(second.done);
    EXPECT_FALSE(first.done);

    Q_EMIT gate.closed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.done; }, 2000));
    EXPECT_FALSE(actions->isAboutOpen());

    // Closed: the next request opens it again.
    Outcome third;
    auto thirdRunner = observe(actions->showAbout(), third);
    EXPECT_EQ(opened, 2);
    Q_EMIT gate.closed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return third.done; }, 2000));
}

// All five dialogs are held open together, which would fail if they shared one flag or if one open
// dialog blocked the others.
TEST_F(AppActionsTest, OpenFlagsAreKeptPerDialog) {
    DialogGate gate;
    QStringList opened;
    auto waitFor = [&](const char* name) {
        // The name is captured by value because the parameter of the outer lambda is gone by the
        // time the dialog is called.
        return [&, name](QWidget*) -> QCoro::Task<void> {
            opened << name;
            co_await qCoro(&gate, &DialogGate::closed);
        };
    };
    AppActions::Dialogs dialogs;
    dialogs.preferences = [&](QWidget*, QString) -> QCoro::Task<void> {
        opened << "preferences";
        co_await qCoro(&gate, &DialogGate::closed);
    };
    dialogs.about = waitFor("about");
    dialogs.updateCheck = waitFor("updateCheck");
    dialogs.onboarding = waitFor("onboarding");
    dialogs.accessibilityRequired = waitFor("accessibilityRequired");
    actions->setDialogs(dialogs);

    Outcome outcomes[5];
    auto r0 = observe(actions->openPreferences(), outcomes[0]);
    auto r1 = observe(actions->showAbout(), outcomes[1]);
    auto r2 = observe(actions->checkForUpdates(), outcomes[2]);
    auto r3 = observe(actions->showOnboarding(), outcomes[3]);
    auto r4 = observe(actions->showAccessibilityRequired(), outcomes[4]);
    EXPECT_EQ(opened, (QStringList{"preferences", "about", "updateCheck", "onboarding", "accessibilityRequired"}));
    EXPECT_TRUE(actions->isPreferencesOpen());
    EXPECT_TRUE(actions->isAboutOpen());
    EXPECT_TRUE(actions->isUpdateCheckOpen());
    EXPECT_TRUE(actions->isOnboardingOpen());
    EXPECT_TRUE(actions->isAccessibilityRequiredOpen());

    // One emission resumes all five coroutines, as each waits on the same signal.
    Q_EMIT gate.closed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Outcome& o : outcomes)
                if (!o.done)
                    return false;
            return true;
        },
        2000));
    EXPECT_FALSE(actions->isPreferencesOpen() || actions->isAboutOpen() || actions->isUpdateCheckOpen() ||
                 actions->isOnboardingOpen() || actions->isAccessibilityRequiredOpen());
}

// The exception has to travel through the action to its caller, and the flag has to be cleared on
// the way. The second attempt shows the dialog can still be opened.
TEST_F(AppActionsTest, AFailedDialogClearsItsFlagAndReportsTheFailure) {
    int attempts = 0;
    AppActions::Dialogs dialogs;
    dialogs.about = [&](QWidget*) -> QCoro::Task<void> {
        ++attempts;
        // Suspending first makes the exception arrive from a resumed coroutine instead of during
        // the initial call.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("dialog failed");
    };
    actions->setDialogs(dialogs);

    Outcome outcome;
    finish(actions->showAbout(), outcome);
    EXPECT_TRUE(outcome.threw);
    EXPECT_FALSE(actions->isAboutOpen());

    Outcome again;
    finish(actions->showAbout(), again);
    EXPECT_EQ(attempts, 2);
}

// The setting must still be false while the dialog is showing and turn true only once it has
// closed.
TEST_F(AppActionsTest, OnboardingIsMarkedCompletedWhenItsDialogCloses) {
    ASSERT_FALSE(state->appSettings().value().hasCompletedOnboarding);
    DialogGate gate;
    AppActions::Dialogs dialogs;
    dialogs.onboarding = [&](QWidget*) -> QCoro::Task<void> { co_await qCoro(&gate, &DialogGate::closed); };
    actions->setDialogs(dialogs);

    Outcome outcome;
    auto runner = observe(actions->showOnboarding(), outcome);
    EXPECT_FALSE(state->appSettings().value().hasCompletedOnboarding);
    Q_EMIT gate.closed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.done; }, 2000));
    EXPECT_TRUE(state->appSettings().value().hasCompletedOnboarding);
}

// Having been shown is enough: the failure is still reported to the caller, but the setting is
// saved and the flag cleared.
TEST_F(AppActionsTest, OnboardingIsMarkedCompletedAfterAFailureToo) {
    AppActions::Dialogs dialogs;
    dialogs.onboarding = [&](QWidget*) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw std::runtime_error("dialog failed");
    };
    actions->setDialogs(dialogs);

    Outcome outcome;
    finish(actions->showOnboarding(), outcome);
    EXPECT_TRUE(outcome.threw);
    EXPECT_TRUE(state->appSettings().value().hasCompletedOnboarding);
    EXPECT_FALSE(actions->isOnboardingOpen());
}

// A missing parent and a missing dialog end alike: the window comes up in full shape, no flag
// stays set and the task completes without an error.
TEST_F(AppActionsTest, WithoutAParentOrADialogOnlyTheFullWindowComesUp) {
    int opened = 0;
    AppActions::Dialogs dialogs;
    dialogs.onboarding = [&](QWidget*) -> QCoro::Task<void> {
        ++opened;
        co_return;
    };
    actions->setDialogs(dialogs);
    // The stub is installed but has no parent to open over, so it must not be called.
    dialogParent = nullptr;
    openPalette();

    Outcome outcome;
    finish(actions->showOnboarding(), outcome);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(actions->isOnboardingOpen());
    // Not shown, so not seen.
    EXPECT_FALSE(state->appSettings().value().hasCompletedOnboarding);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(windows.inPaletteLayout());
    EXPECT_EQ(state->appMode().value(), AppMode::fullWindow);

    // No dialog installed at all: same, with a parent.
    dialogParent = &window;
    actions->setDialogs({});
    // Hiding the window first means its visibility below is the work of the second request.
    windows.hideWindow();
    Outcome second;
    finish(actions->showAbout(), second);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(actions->isAboutOpen());
}

// The name becomes the suffix of the generated test's name; an empty answer stands for a prompt
// closed without a choice.
struct PromptCase {
    const char* name;
    std::optional<LaunchAtLoginChoice> answer;
};

class LaunchAtLoginPromptTest : public AppActionsTest, public ::testing::WithParamInterface<PromptCase> {};

// The same path runs for each possible answer, and the value given by the dialog must reach the
// caller unchanged.
TEST_P(LaunchAtLoginPromptTest, AnswersTheUsersChoice) {
    DialogGate gate;
    const std::optional<LaunchAtLoginChoice> answer = GetParam().answer;
    AppActions::Dialogs dialogs;
    dialogs.launchAtLoginPrompt = [&](QWidget*) -> QCoro::Task<std::optional<LaunchAtLoginChoice>> {
        co_await qCoro(&gate, &DialogGate::closed);
        co_return answer;
    };
    actions->setDialogs(dialogs);

    // The task is kept and awaited further down, because its result is available only after the
    // gate has opened.
    auto first = actions->showLaunchAtLoginPrompt();
    EXPECT_TRUE(actions->isLaunchAtLoginPromptOpen());
    // A second prompt while the first shows answers none at once.
    EXPECT_EQ(QCoro::waitFor(actions->showLaunchAtLoginPrompt()), std::nullopt);

    Q_EMIT gate.closed();
    EXPECT_EQ(QCoro::waitFor(first), answer);
    EXPECT_FALSE(actions->isLaunchAtLoginPromptOpen());
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, so the names contain
// no spaces.
INSTANTIATE_TEST_SUITE_P(Choices, LaunchAtLoginPromptTest,
                         ::testing::Values(PromptCase{"enable", LaunchAtLoginChoice::enable},
                                           PromptCase{"notNow", LaunchAtLoginChoice::notNow},
                                           PromptCase{"dontAskAgain", LaunchAtLoginChoice::dontAskAgain},
                                           PromptCase{"closedWithoutChoice", std::nullopt}),
                         [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

// No dialogs are installed in this test, so the empty answer comes from the action itself, after
// it has shown the window.
TEST_F(AppActionsTest, LaunchAtLoginPromptWithoutADialogAnswersNone) {
    EXPECT_EQ(QCoro::waitFor(actions->showLaunchAtLoginPrompt()), std::nullopt);
    EXPECT_TRUE(window.isVisible());
}

} // namespace

#include "app_actions_test.moc"
