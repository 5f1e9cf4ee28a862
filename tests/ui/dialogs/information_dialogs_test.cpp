// The first-run and information dialogs offscreen: their texts, their
// answers, and the ways they close.

#include "support/fake_accessibility_service.h"
#include "support/test_app_state.h"

#include "core/models/app_settings.h"
#include "core/models/key_tables.h"
#include "desktop/accessibility_status_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/accessibility_permission_card.h"
#include "ui/dialogs/accessibility_required_dialog.h"
#include "ui/dialogs/launch_at_login_prompt_dialog.h"
#include "ui/dialogs/onboarding_dialog.h"
#include "ui/theme/theme_manager.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Gives each test its own settings directory, app state and theme, and a visible parent window.
// The dialogs are opened on that window, which is also where shown() looks for them and where the
// tests click to dismiss them.
class InformationDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_state = makeTestAppState(m_dir);
        // Built from the settings inside m_state, so the state has to exist first.
        m_theme = std::make_unique<ThemeManager>(m_state->appSettings(), [] { return false; });
        m_theme->applyToApplication();
        m_parent.resize(800, 600);
        m_parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    }

    // Waits up to five seconds for a visible dialog of the given type below m_parent, running the
    // event loop meanwhile. A timeout is recorded with EXPECT because the fatal ASSERT macros only
    // work in functions returning void. The result may then be null, so callers check it before
    // use.
    template <typename Dialog> Dialog* shown() {
        Dialog* found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                found = m_parent.findChild<Dialog*>();
                return found && found->isVisible();
            },
            5000));
        return found;
    }

    // Requires a non-blank accessible name on each visible widget below root that can take focus.
    // Scroll bars are left out. The root itself is not checked, since findChildren() returns
    // descendants only.
    static void expectAccessibleNames(QWidget* root) {
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root) || w->focusPolicy() == Qt::NoFocus || w->inherits("QScrollBar"))
                continue;
            // The viewport is an inner part of a scroll area. The area itself is a separate widget
            // in this walk and gets its own check.
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
                continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            // A fatal failure leaves this helper only; the calling test carries on.
            ASSERT_TRUE(face);
            EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
    }

    // Members are destroyed in reverse order, so the window goes first with any dialog still on
    // it, then the theme, the state and at last the directory. Moving m_parent up would let
    // dialogs outlive the settings they were given.
    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ThemeManager> m_theme;
    QWidget m_parent;
};

TEST_F(InformationDialogsTest, OnboardingShowsTheDefaultChordThenFollowsTheSetting) {
    int docs = 0;
    bool closed = false;
    // The coroutine reads the lambda's captures after resuming: the lambda stays alive.
    const auto taskBody = [&]() -> QCoro::Task<> {
        co_await showOnboardingDialog(&m_parent, m_state->appSettings(), [&docs] { ++docs; });
        closed = true;
    };
    // The task starts running at once, up to its first suspension. It is kept in a local while the
    // waits below run the event loop.
    QCoro::Task<> task = taskBody();
    OnboardingDialog* dialog = shown<OnboardingDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Welcome to Tandry Text"));
    EXPECT_EQ(dialog->keyCaps(), (QStringList{"Ctrl", "Shift", "Comma"}));
    EXPECT_LE(dialog->width(), 600);
    EXPECT_LE(dialog->height(), 660);
    EXPECT_EQ(dialog->closeButton()->toolTip(), QStringLiteral("Close"));
    expectAccessibleNames(dialog);

    // A chord with two modifiers and one key, which has to come out as three key caps.
    const HotkeyChord chord = HotkeyChord::create(KeyboardKey::physical(kHidKeyboardPage | 0x0e),
                                                  QList<HotkeyModifier>{HotkeyModifier::alt, HotkeyModifier::control});
    m_state->appSettings().setHotkey(chord);
    // Read straight after setHotkey() with no wait between, so the open dialog has to follow the
    // setting synchronously. The expected cap is the last part of the display name split at the
    // plus signs.
    EXPECT_EQ(dialog->keyCaps().last(), chord.displayName().split(u'+').last());
    EXPECT_EQ(dialog->keyCaps().size(), 3);

    QTest::mouseClick(dialog->documentationButton(), Qt::LeftButton);
    EXPECT_EQ(docs, 1);
    // Opening the documentation must leave the dialog up; only the button clicked next ends it.
    EXPECT_FALSE(closed);
    QTest::mouseClick(dialog->getStartedButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000));
}

TEST_F(InformationDialogsTest, OnboardingAndPromptCloseOnAClickOutside) {
    bool closed = false;
    // The coroutine reads the lambda's captures after resuming: the lambda stays alive.
    const auto onboardingBody = [&]() -> QCoro::Task<> {
        co_await showOnboardingDialog(&m_parent, m_state->appSettings(), {});
        closed = true;
    };
    QCoro::Task<> onboarding = onboardingBody();
    ASSERT_TRUE(shown<OnboardingDialog>());
    // A point near the window's corner, away from the dialog. The closed flag is set when the
    // coroutine resumes, hence the wait after the click.
    QTest::mouseClick(&m_parent, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000));

    // The outer optional says whether the coroutine has finished, the inner one holds the choice.
    // Dismissing the prompt gives a filled outer value with an empty inner one, which a single
    // optional could not tell from "still open".
    std::optional<std::optional<LaunchAtLoginChoice>> answer;
    // The coroutine reads the lambda's captures after resuming: the lambda stays alive.
    const auto promptBody = [&]() -> QCoro::Task<> { answer = co_await showLaunchAtLoginPromptDialog(&m_parent); };
    QCoro::Task<> prompt = promptBody();
    ASSERT_TRUE(shown<LaunchAtLoginPromptDialog>());
    QTest::mouseClick(&m_parent, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_EQ(*answer, std::nullopt); // no choice, which the caller treats like "Not now"
}

TEST_F(InformationDialogsTest, LaunchAtLoginPromptAnswersEachButton) {
    // Pairs a button's object name with the answer that clicking it must produce.
    struct Case {
        const char* button;
        LaunchAtLoginChoice choice;
    };
    const Case cases[] = {{"launchAtLoginDontAsk", LaunchAtLoginChoice::dontAskAgain},
                          {"launchAtLoginNotNow", LaunchAtLoginChoice::notNow},
                          {"launchAtLoginEnable", LaunchAtLoginChoice::enable}};
    for (const Case& c : cases) {
        // Declared inside the loop so that each pass starts without an answer; a value left from
        // the previous button would end the wait below too early.
        std::optional<std::optional<LaunchAtLoginChoice>> answer;
        // The coroutine reads the lambda's captures after resuming: the lambda stays alive.
        const auto promptBody = [&]() -> QCoro::Task<> { answer = co_await showLaunchAtLoginPromptDialog(&m_parent); };
        QCoro::Task<> prompt = promptBody();
        LaunchAtLoginPromptDialog* dialog = shown<LaunchAtLoginPromptDialog>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->width(), 400);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Launch at login?"));
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("launchAtLoginText"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), QStringLiteral("Start Tandry Text automatically when you log in, so your hotkey is "
                                               "always ready. It opens quietly in the system tray — no window.\n\n"
                                               "You can change this any time in Settings or from the tray menu."));
        // Run before the click, while the dialog is still there to be examined.
        expectAccessibleNames(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
        EXPECT_EQ(*answer, c.choice) << c.button;
        QTest::qWait(10); // the closed dialog goes away
    }
}

TEST_F(InformationDialogsTest, AboutShowsTheVersionOrTheMakerUntilKnown) {
    int docs = 0, site = 0;
    // Built directly instead of through a coroutine, as the dialog returns no answer. It lives on
    // the stack and is destroyed before its parent window, a member of the fixture, so the parent
    // never deletes it.
    AboutDialog about(std::nullopt, {[&] { ++docs; }, [&] { ++site; }}, &m_parent);
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Korvane Software"));
    // The label adds the "v" itself: "1.4.2" is passed in and "v1.4.2" is shown.
    about.setVersion(QStringLiteral("1.4.2"));
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("v1.4.2"));
    about.show();
    QTest::mouseClick(about.documentationButton(), Qt::LeftButton);
    QTest::mouseClick(about.websiteButton(), Qt::LeftButton);
    EXPECT_EQ(docs, 1);
    EXPECT_EQ(site, 1);
    expectAccessibleNames(&about);
    QTest::mouseClick(about.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(InformationDialogsTest, AccessibilityDialogShowsTheCardAndClosesItselfOnceGranted) {
    FakeAccessibilityService service;
    service.trusted = false;
    AccessibilityStatusNotifier status(service);
    // The first status arrives asynchronously. Waiting for it means the dialog opens on a known
    // "not granted" instead of on no value at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.value().has_value(); }, 2000));
    int opened = 0;
    bool closed = false;
    // The coroutine reads the lambda's captures after resuming: the lambda stays alive.
    const auto taskBody = [&]() -> QCoro::Task<> {
        // The callback has to return a task, so it is a coroutine itself, though it has nothing to
        // wait for.
        co_await showAccessibilityRequiredDialog(&m_parent, status, [&opened]() -> QCoro::Task<> {
            ++opened;
            co_return;
        });
        closed = true;
    };
    QCoro::Task<> task = taskBody();
    AccessibilityRequiredDialog* dialog = shown<AccessibilityRequiredDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_LE(dialog->width(), 420);
    // The dialog deletes itself once it has closed.
    QPointer<AccessibilityPermissionCard> card = dialog->card();
    EXPECT_EQ(card->shownState(), QStringLiteral("needed"));
    EXPECT_TRUE(card->grantButton()->isVisible());
    expectAccessibleNames(dialog);

    // "Grant access" opens the settings and checks again; granted there, the dialog closes.
    service.trusted = true;
    // The service already reports access at this point, so the check that follows the click finds
    // it granted. Setting it after the click could let that check still see the old value.
    QTest::mouseClick(card->grantButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000));
    EXPECT_EQ(opened, 1);
    // The QPointer turns null if the card was deleted along with its dialog, which counts as
    // granted here. A card that still exists must say so itself.
    EXPECT_EQ(card ? card->shownState() : QStringLiteral("granted"), QStringLiteral("granted"));
}

// Tests the card without its dialog, so it stays around after access is granted and its second
// text can be read.
TEST_F(InformationDialogsTest, PermissionCardTextsPerStatus) {
    FakeAccessibilityService service;
    service.trusted = false;
    AccessibilityStatusNotifier status(service);
    AccessibilityPermissionCard card(status, {});
    card.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.value().has_value(); }, 2000));
    EXPECT_EQ(card.shownState(), QStringLiteral("needed"));
    EXPECT_EQ(card.textLabel()->text(),
              QStringLiteral("Lets the hotkey copy your selection and paste results back. Opens System Settings — "
                             "switch on Tandry Text, then return."));
    EXPECT_TRUE(card.grantButton()->isVisible());
    service.trusted = true;
    // Changing the fake alone tells nobody. refresh() makes the notifier ask again, and the card
    // then follows the notifier.
    status.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.shownState() == QStringLiteral("granted"); }, 2000));
    EXPECT_EQ(card.textLabel()->text(), QStringLiteral("Accessibility access granted — the hotkey is ready to use."));
    // With access granted there is nothing left to ask for, so the button goes away.
    EXPECT_FALSE(card.grantButton()->isVisible());
}

} // namespace
