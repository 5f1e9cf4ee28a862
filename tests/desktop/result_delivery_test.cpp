/*
 * Runs finished results through the delivery path and checks what the user is left with: the keys
 * sent, the clipboard text, the outcome and the notices. The Rig joins recording fakes for
 * keystrokes and windows to the real clipboard and a real history database, and waits for each
 * delivery to finish before it returns. The clipboard is shared by the whole process, so tests
 * that compare it with an earlier text set that text first. Clipboard restore and history reload
 * finish later than the delivery, so these checks wait for them.
 */
#include "desktop/result_delivery.h"

#include "support/fake_clipboard_sequence.h"
#include "support/fake_keystroke_simulator.h"
#include "support/fake_keystroke_target.h"
#include "support/fake_primary_selection.h"
#include "support/test_app_state.h"

#include "desktop/clipboard_manager.h"
#include "state/app_settings_notifier.h"
#include "state/recent_history_notifier.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Id = KeystrokeTarget::WindowId;

// The values only have to differ: one window the text came from, and one that is in front instead.
constexpr Id kSource = 5u;
constexpr Id kOther = 9u;

// A delivery path on recording platform fakes, a real clipboard and a real
// history database.
struct Rig {
    // Built from the bottom up: the delivery refers to the clipboard manager and to the state, so
    // both must exist before it.
    Rig() {
        state = makeTestAppState(dir);
        auto simulatorOwned = std::make_unique<FakeKeystrokeSimulator>();
        auto targetOwned = std::make_unique<FakeKeystrokeTarget>();
        // The raw pointers are taken before the fakes are moved into the manager, which owns them
        // from then on. They are valid only as long as paste lives.
        simulator = simulatorOwned.get();
        target = targetOwned.get();
        paste = std::make_unique<ClipboardManager>(
            ClipboardManager::Backends{std::move(simulatorOwned), std::make_unique<FakeClipboardSequence>(1u),
                                       std::move(targetOwned), std::make_unique<FakePrimarySelection>()});
        delivery = std::make_unique<ResultDelivery>(ResultDelivery::Dependencies{
            *paste, state->recentHistory(), state->appSettings(),
            [this](const QString& title, const QString& message) { notices.append(title + u'|' + message); }});
        // Takes the clipboard text at the moment of the paste key. Afterwards the earlier content
        // is put back, so a later look could not show what the target window received.
        simulator->onPaste = [this] { clipboardAtPaste = QGuiApplication::clipboard()->text(); };
    }

    Delivery deliver(const QString& result, QList<ChainStep> steps) {
        // Blocks until the coroutine has finished while the event loop keeps running, so its
        // timers can still fire.
        return QCoro::waitFor(delivery->deliver(result, std::move(steps)));
    }

    // Members are destroyed in reverse order: delivery goes before the manager and the state it
    // refers to, and the folder goes last, after the state that was created in it.
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;
    FakeKeystrokeSimulator* simulator = nullptr;
    FakeKeystrokeTarget* target = nullptr;
    std::unique_ptr<ClipboardManager> paste;
    std::unique_ptr<ResultDelivery> delivery;
    QStringList notices;
    QString clipboardAtPaste;
};

// The id fills the first two fields of the step, as these tests have no use for a separate second
// value.
ChainStep step(const char* id, const char* input, const char* output) {
    return ChainStep{QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(input),
                     QString::fromLatin1(output)};
}

} // namespace

// Every way a result can leave: what the user ends up with and whether they
// are told. The terminal and the vanished window are the cases where the text
// has to stay on the clipboard, and both must say so.
TEST(ResultDelivery, PastesCopiesOrLeavesTheResultAndTellsTheUserWhenItStays) {
    struct Case {
        const char* name;
        bool autoPaste;
        // The window in front when the paste comes, and its class.
        Id activeAtPaste;
        // Whether the fake lets the source window be brought to the front. It matters when another
        // window is active, as in the vanished window case.
        bool sourceCanBeActivated;
        WindowClass sourceClass;
        DeliveryOutcome outcome;
        QStringList keys;
        QString clipboardAfter;
        // True means one notice was shown and the returned Delivery carries a text too; false
        // means neither.
        bool told;
    };
    const WindowClass editor{QStringLiteral("mousepad"), QStringLiteral("Mousepad")};
    const WindowClass noPasteKeyTerminal{QStringLiteral("9term"), QStringLiteral("9term")};
    const QString earlier = QStringLiteral("earlier clipboard");
    const QString result = QStringLiteral("RESULT");
    const std::vector<Case> cases = {
        {"pasted into the source",
         true,
         kSource,
         true,
         editor,
         DeliveryOutcome::pasted,
         {QStringLiteral("paste")},
         earlier,
         false},
        {"auto-paste off: only copied", false, kSource, true, editor, DeliveryOutcome::copied, {}, result, false},
        {"the source window is gone", true, kOther, false, editor, DeliveryOutcome::leftOnClipboard, {}, result, true},
        {"a terminal without a safe paste key",
         true,
         kSource,
         true,
         noPasteKeyTerminal,
         DeliveryOutcome::leftOnClipboardInTerminal,
         {},
         result,
         true},
    };
    // Each case gets a fresh Rig, so recorded keys and notices cannot leak from one case into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(earlier);
        Rig rig;
        rig.state->appSettings().setAutoPaste(c.autoPaste);
        rig.paste->setSourceWindow(kSource);
        rig.target->active = c.activeAtPaste;
        rig.target->activationSucceeds = c.sourceCanBeActivated;
        rig.target->classes[kSource] = c.sourceClass;

        const Delivery delivery = rig.deliver(result, {step("case.upper", "result", "RESULT")});
        // The earlier clipboard comes back only after the restore delay. The extra 50 ms let that
        // timer fire before the clipboard is compared.
        QTest::qWait(rig.paste->timing().restoreDelay.count() + 50);

        EXPECT_EQ(delivery.outcome, c.outcome);
        EXPECT_EQ(rig.simulator->sent(), c.keys);
        // Only the pasted case sends a key. The clipboard must hold the result at that moment,
        // although it holds the earlier text again by now.
        if (!c.keys.isEmpty())
            EXPECT_EQ(rig.clipboardAtPaste, result);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboardAfter);
        EXPECT_EQ(delivery.notice.isEmpty(), !c.told);
        EXPECT_EQ(rig.notices.size(), c.told ? 1 : 0);
        if (c.told)
            EXPECT_TRUE(rig.notices.first().contains(QStringLiteral("clipboard"))) << rig.notices.first().toStdString();
    }
}

// A desktop where no key can be sent: the result stays on the clipboard, no
// key is tried, and the first notice says why and what to press; later ones
// only what to press.
TEST(ResultDelivery, WhereNoKeyCanBeSentTheResultStaysOnTheClipboardAndTheUserIsToldWhatToPress) {
    Rig rig;
    rig.simulator->keysAllowed = false;
    rig.paste->setSourceWindow(kSource);
    // The source window is in front, so the blocked keys are the only reason left for not pasting.
    rig.target->active = kSource;

    const Delivery first = rig.deliver(QStringLiteral("FIRST"), {step("case.upper", "first", "FIRST")});
    EXPECT_EQ(first.outcome, DeliveryOutcome::leftOnClipboardNoKeys);
    EXPECT_TRUE(rig.simulator->sent().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("FIRST"));
    EXPECT_TRUE(first.notice.contains(QStringLiteral("does not let"))) << first.notice.toStdString();
    EXPECT_TRUE(first.notice.contains(QStringLiteral("Ctrl+V")));

    const Delivery second = rig.deliver(QStringLiteral("SECOND"), {step("case.upper", "second", "SECOND")});
    EXPECT_EQ(second.outcome, DeliveryOutcome::leftOnClipboardNoKeys);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("SECOND"));
    // Compared in full, so the explanation from the first notice cannot slip back in.
    EXPECT_EQ(second.notice.toStdString(), "Press Ctrl+V to paste it.");
    EXPECT_EQ(rig.notices.size(), 2);
}

TEST(ResultDelivery, RecordsEveryStepInOrderAndTheRecentListFollowsByItself) {
    Rig rig;
    RecentHistoryNotifier& recent = rig.state->recentHistory();
    // Waits for the first load to end, so the list seen later comes from the recorded steps and
    // not from a load still under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recent.isLoaded() && !recent.isLoading(); }, 5000));
    // With auto-paste off the result is only copied, so no window or key plays a part in this
    // test.
    rig.state->appSettings().setAutoPaste(false);

    rig.deliver(QStringLiteral("A_B"), {step("case.upper", "a b", "A B"), step("case.snake", "A B", "A_B")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return recent.value().size() == 2; }, 5000));
    // Newest first: the chain's last step on top.
    EXPECT_EQ(recent.value()[0].transformId, QStringLiteral("case.snake"));
    EXPECT_EQ(recent.value()[1].transformId, QStringLiteral("case.upper"));
    EXPECT_EQ(recent.value()[1].inputText, QStringLiteral("a b"));
}

// Delivery and recording are independent: an empty result sends no key and leaves the clipboard
// alone, yet the one step reaches the history. The list is polled because it is updated after the
// delivery returns.
TEST(ResultDelivery, AnEmptyResultIsNotDeliveredButItsStepsAreStillRecorded) {
    Rig rig;
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));
    RecentHistoryNotifier& recent = rig.state->recentHistory();
    const Delivery delivery = rig.deliver(QString(), {step("format.trim", "   ", "x")});
    EXPECT_EQ(delivery.outcome, DeliveryOutcome::nothing);
    EXPECT_TRUE(rig.simulator->sent().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recent.value().size() == 1; }, 5000));
}

// The direct copy takes neither the paste path nor the notice path: no key is sent and nothing is
// shown, even though the text stays on the clipboard.
TEST(ResultDelivery, TheEditorsCopyOnlyFillsTheClipboard) {
    Rig rig;
    rig.delivery->copyToClipboard(QStringLiteral("copied output"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied output"));
    EXPECT_TRUE(rig.simulator->sent().isEmpty());
    EXPECT_TRUE(rig.notices.isEmpty());
}
