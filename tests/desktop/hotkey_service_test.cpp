/*
 * Tests the hotkey service in three layers: the queue that runs its steps one at a time, the
 * service on a fake facility, and the service following an application state. The fake records
 * register and unregister calls as text, so a test compares the exact call order and then
 * simulates presses to see which callback they reach. Pausing the fake keeps a call in flight
 * while further work is queued behind it; such tests call drain() before they read the tasks. The
 * state tests start following first, then change notifiers and check the resulting calls.
 */
#include "desktop/hotkey_service.h"

#include "support/printers.h"

#include "core/preferences/preference_store.h"
#include "desktop/hotkey_serial_queue.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/custom_presets_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "support/fake_global_hotkey.h"
#include "support/test_app_state.h"

#include "core/utils/state_notifier.h"
#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

// Readable failure output for texts and lists of texts.
namespace {

// The lookup result is used without a check, so keyName must be a name that keyForName knows. The
// chord is built on a physical key, whereas the service's default chord uses a logical one.
HotkeyChord chord(const char* keyName, QList<HotkeyModifier> modifiers) {
    const KeyInfo* info = keyForName(QString::fromLatin1(keyName));
    return HotkeyChord::create(KeyboardKey::physical(info->usage), modifiers);
}

const QList<HotkeyModifier> kCtrl{HotkeyModifier::control};
const QList<HotkeyModifier> kCtrlAlt{HotkeyModifier::control, HotkeyModifier::alt};

TransformHotkey assignment(const QString& transformId, const HotkeyChord& hotKey) {
    return TransformHotkey{transformId, hotKey, false};
}

// Collects the warnings of the service's log category.
class HotkeyLog {
public:
    // The lines are static and outlive an object, so they are cleared here to keep one test's
    // warnings out of the next. The handler in place before is kept for the destructor to put
    // back.
    HotkeyLog() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&HotkeyLog::handle);
    }
    ~HotkeyLog() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // Qt takes a plain function pointer as handler, so this must be static and can write only to
    // static data. Messages of other categories are dropped, not passed on to the previous
    // handler, while a HotkeyLog exists.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (QByteArray(context.category) == "tandry.hotkeys")
            s_lines.append(message);
    }
    // Shared by all instances: creating a second HotkeyLog while one is alive would empty the
    // first one's lines.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A service on a recording facility, with its callbacks counted.
struct ServiceFixture {
    // Not owned: the service receives the fake, so this pointer is valid only as long as the
    // service lives.
    FakeGlobalHotkey* facility = nullptr;
    std::unique_ptr<HotkeyService> service;
    int palettePresses = 0;
    QStringList transformPresses;

    ServiceFixture() {
        auto fake = std::make_unique<FakeGlobalHotkey>();
        // The raw pointer has to be taken before the move below, which leaves `fake` empty.
        facility = fake.get();
        // Both callbacks capture `this`, so a fixture must stay at its address for as long as the
        // service can call them.
        service = std::make_unique<HotkeyService>(
            std::move(fake), [this] { ++palettePresses; }, [this](const QString& id) { transformPresses.append(id); });
    }
};

// Lets a paused facility go on until the service has nothing left queued.
// Waiting calls resume through the event loop.
void drain(FakeGlobalHotkey& facility, const HotkeyService& service) {
    // One round may finish just one call and let the next queued one start and pause in turn,
    // hence the loop. With three queued calls it may take three or more rounds. If the service is
    // idle already, nothing is resumed. The loop has no limit, so a call that never finishes hangs
    // the test.
    while (!service.isIdle()) {
        facility.resume();
        QCoreApplication::processEvents();
    }
}

} // namespace

// ---- The queue itself ----

namespace {

// A step that logs its start, waits for `wake` (when given), logs its end and
// answers its number.
QCoro::Task<int> loggedStep(QStringList& log, int number, StateNotifierBase* wake, bool fail) {
    // A QCoro task runs at once up to its first suspension, so this line is logged as soon as the
    // queue calls the step, before anyone awaits the result.
    log.append(QStringLiteral("start %1").arg(number));
    if (wake)
        co_await qCoro(wake, &StateNotifierBase::changed); // a public signal: QCoro mis-binds private ones
    log.append(QStringLiteral("end %1").arg(number));
    // The end is logged before the throw, so a failing step leaves the same two log lines as a
    // successful one and differs only in its outcome.
    if (fail)
        throw std::runtime_error("step failed");
    co_return number;
}

// Reads a finished task's result or error (QCoro::waitFor cannot wait for a
// task that ends in an exception).
QCoro::Task<> outcomeOf(QCoro::Task<int>& task, std::optional<int>& result, bool& threw) {
    // Awaiting a finished task does not suspend, so for such a task the whole body runs inside the
    // call and both output references are set when it returns. With an unfinished task they would
    // still be unset at that point.
    try {
        result = co_await task;
    } catch (const std::runtime_error&) {
        threw = true;
    }
}

} // namespace

TEST(HotkeySerialQueue, StepsRunOneAfterAnotherInCallOrderAndEachCallerGetsItsOwnResult) {
    struct Case {
        const char* name;
        QList<bool> waits; // per step: waits for a wake-up before ending
        QList<bool> fails; // per step: ends with an error
    };
    // waits and fails are read by the same index, so they need equal lengths. In the fourth case
    // steps 1 and 2 wait and step 2 then throws: step 3 must still start after "end 2" and answer
    // 3.
    const QList<Case> cases{
        {"all immediate", {false, false, false}, {false, false, false}},
        {"first waits", {true, false, false}, {false, false, false}},
        {"every step waits", {true, true, true}, {false, false, false}},
        {"a failing step in the middle", {true, true, false}, {false, true, false}},
        {"the first step fails while waiting", {true, false, true}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotkeySerialQueue queue;
        QStringList log;
        StateNotifierBase wake;
        std::vector<QCoro::Task<int>> tasks;
        for (int i = 0; i < c.waits.size(); ++i) {
            const bool waits = c.waits[i];
            const bool fails = c.fails[i];
            // The loop variables are captured by value because a queued step may be started after
            // its iteration has ended. The log and the signal source are shared by the steps and
            // outlive them, so references will do.
            tasks.push_back(queue.run<int>(
                [&log, &wake, i, waits, fails]() { return loggedStep(log, i + 1, waits ? &wake : nullptr, fails); }));
        }
        // Only the first step may have begun: the others wait for it even
        // though nothing held them but the queue.
        if (c.waits[0]) {
            EXPECT_EQ(log, QStringList{QStringLiteral("start 1")});
            EXPECT_FALSE(queue.isIdle());
        }
        // An emission reaches only a step that is waiting at that moment. When all three steps
        // wait, step 2 starts to listen only after step 1 has ended, so one emission is not enough
        // and the loop repeats until the queue is empty.
        while (!queue.isIdle()) {
            Q_EMIT wake.changed();
            QCoreApplication::processEvents();
        }

        // The expected log is start 1, end 1, start 2, end 2 and so on, for failing steps too. An
        // overlap would show as two starts in a row.
        QStringList expected;
        for (int i = 1; i <= c.waits.size(); ++i)
            expected << QStringLiteral("start %1").arg(i) << QStringLiteral("end %1").arg(i);
        EXPECT_EQ(log, expected);

        for (int i = 0; i < int(tasks.size()); ++i) {
            // The check must come before outcomeOf(), which gives its answer within the call only
            // for a finished task.
            ASSERT_TRUE(tasks[i].isReady());
            bool threw = false;
            std::optional<int> result;
            outcomeOf(tasks[i], result, threw);
            EXPECT_EQ(threw, c.fails[i]) << "step " << i + 1;
            if (!c.fails[i]) {
                // An empty optional never equals a number, so a missing result fails here as well
                // as a wrong one.
                EXPECT_EQ(result, i + 1);
            }
        }
    }
}

TEST(HotkeySerialQueue, AStepQueuedWhileAnotherWaitsStartsAfterIt) {
    HotkeySerialQueue queue;
    QStringList log;
    StateNotifierBase wake;
    auto first = queue.run<int>([&] { return loggedStep(log, 1, &wake, false); });
    // Queued from outside while step 1 is in its wait, as a hotkey press or a
    // settings change would do.
    auto second = queue.run<int>([&] { return loggedStep(log, 2, nullptr, false); });
    // Step 2 would not wait for anything itself, so its missing start line shows that the queue
    // holds it back.
    EXPECT_EQ(log, QStringList{QStringLiteral("start 1")});
    Q_EMIT wake.changed();
    QCoreApplication::processEvents();
    // One emission is enough here: it ends step 1, and step 2 then runs through without a wait of
    // its own.
    EXPECT_EQ(log, (QStringList{"start 1", "end 1", "start 2", "end 2"}));
    EXPECT_EQ(QCoro::waitFor(second), 2);
    EXPECT_TRUE(queue.isIdle());
}

// ---- Palette hotkey ----

TEST(HotkeyService, NoChordRegistersCtrlShiftCommaAndItsPressCallsThePaletteCallback) {
    ServiceFixture f;
    EXPECT_TRUE(QCoro::waitFor(f.service->registerHotkey(std::nullopt)));
    EXPECT_EQ(f.facility->calls(), QStringList{"register Ctrl+Shift+Comma"});
    ASSERT_TRUE(f.service->registeredHotkey().has_value());
    const HotkeyChord registered = *f.service->registeredHotkey();
    EXPECT_TRUE(registered.key.isLogical());
    EXPECT_EQ(registered.key.code, 44u);
    EXPECT_EQ(registered.modifiers, (QList<HotkeyModifier>{HotkeyModifier::control, HotkeyModifier::shift}));
    EXPECT_EQ(registered.scope, HotkeyScope::system);
    EXPECT_TRUE(hotKeyChordEquals(registered, HotkeyService::defaultHotKey()));
    // Two calls give two different identifiers, so default chords have to be compared with
    // hotKeyChordEquals, as above, and not by identifier.
    EXPECT_NE(HotkeyService::defaultHotKey().identifier, HotkeyService::defaultHotKey().identifier);

    // The chord pressed here carries a new identifier, yet it reaches the registered one: a press
    // is matched by the key combination.
    EXPECT_EQ(f.facility->press(HotkeyService::defaultHotKey()), 1);
    EXPECT_EQ(f.palettePresses, 1);
    EXPECT_TRUE(f.transformPresses.isEmpty());
}

TEST(HotkeyService, RegisteringTwiceReleasesTheFirstChordBeforeTheSecondEvenWhileTheFacilityWaits) {
    ServiceFixture f;
    const HotkeyChord first = chord("keyK", kCtrlAlt);
    const HotkeyChord second = chord("keyJ", kCtrlAlt);
    // With the facility paused, the first registration is still unfinished when the second is
    // requested, which is the overlap this test is about.
    f.facility->setPaused(true);
    auto one = f.service->registerHotkey(first);
    auto two = f.service->registerHotkey(second);
    // The second call waits behind the first, which waits in the facility.
    EXPECT_EQ(f.facility->calls(), QStringList{"register Ctrl+Alt+K"});
    // Must come before the waits below, since nothing else resumes the paused facility and waitFor
    // would block on an unfinished task.
    drain(*f.facility, *f.service);

    EXPECT_TRUE(QCoro::waitFor(one));
    EXPECT_TRUE(QCoro::waitFor(two));
    EXPECT_EQ(f.facility->calls(),
              (QStringList{"register Ctrl+Alt+K", "unregister Ctrl+Alt+K", "register Ctrl+Alt+J"}));
    // The highest number of facility calls open at the same time. A value of 2 would mean that the
    // release and the new registration had overlapped.
    EXPECT_EQ(f.facility->maxInFlight(), 1);
    EXPECT_EQ(f.facility->registeredNames(), QStringList{"Ctrl+Alt+J"});
    EXPECT_EQ(f.service->registeredHotkey(), second);
    EXPECT_EQ(f.facility->press(first), 0);
    EXPECT_EQ(f.facility->press(second), 1);
    EXPECT_EQ(f.palettePresses, 1);
}

TEST(HotkeyService, RefusedPaletteChordIsLoggedAnsweredFalseAndDoesNotStopTheNextOperation) {
    HotkeyLog log;
    ServiceFixture f;
    QSignalSpy failures(f.service.get(), &HotkeyService::registrationFailed);
    const HotkeyChord taken = chord("keyK", kCtrlAlt);
    const HotkeyChord free = chord("keyL", kCtrl);
    f.facility->failChord(taken, QStringLiteral("the key combination is already taken by another application"));
    // Registers a working chord first, so that the test can later show it is gone after the
    // refused replacement. Without it the empty registeredHotkey() would prove nothing.
    ASSERT_TRUE(QCoro::waitFor(f.service->registerHotkey(free)));

    f.facility->setPaused(true);
    auto refused = f.service->registerHotkey(taken);
    // Queued while the refused call is still pending, to show that a refusal answers false and
    // lets the queue go on to the next operation.
    auto transforms = f.service->registerTransformHotkeys({assignment("case.upper", chord("keyU", kCtrl))});
    drain(*f.facility, *f.service);

    EXPECT_FALSE(QCoro::waitFor(refused));
    QCoro::waitFor(transforms);
    const QString message =
        "Failed to register hotkey Ctrl+Alt+K: the key combination is already taken by another application";
    EXPECT_EQ(log.lines(), QStringList{message});
    // The signal must be counted before its arguments are read, as at(0) on an empty spy is not
    // allowed. It carries the same text as the log line.
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), message);
    // The earlier chord was given up first, so no palette hotkey is left.
    EXPECT_FALSE(f.service->registeredHotkey().has_value());
    EXPECT_EQ(f.facility->registeredNames(), QStringList{"Ctrl+U"});
    EXPECT_EQ(f.service->registeredTransformHotkeys().keys(), QStringList{"case.upper"});

    // And a later palette registration works again.
    f.facility->setPaused(false);
    EXPECT_TRUE(QCoro::waitFor(f.service->registerHotkey(free)));
    EXPECT_EQ(f.facility->press(free), 1);
    EXPECT_EQ(f.palettePresses, 1);
}

// ---- Per-transform hotkeys ----

TEST(HotkeyService, TransformHotkeysAreReplacedAsAWholeAndRoutedByTransformId) {
    struct Step {
        QList<TransformHotkey> list;
        QStringList expectedCalls;
        QStringList expectedIds;
    };
    const HotkeyChord u = chord("keyU", kCtrlAlt);
    const HotkeyChord l = chord("keyL", kCtrlAlt);
    const HotkeyChord t = chord("keyT", kCtrlAlt);
    // Each step starts from what the previous one left registered. Releases are expected in order
    // of transform id, registrations in list order: the first list names upper before lower, but
    // the second step releases L (case.lower) before U (case.upper). A chord found in both lists,
    // such as L, is released and registered again.
    const QList<Step> steps{
        {{assignment("case.upper", u), assignment("case.lower", l)},
         {"register Ctrl+Alt+U", "register Ctrl+Alt+L"},
         {"case.lower", "case.upper"}},
        // Changed: everything registered is released before the new list.
        {{assignment("case.lower", l), assignment("case.title", t)},
         {"unregister Ctrl+Alt+L", "unregister Ctrl+Alt+U", "register Ctrl+Alt+L", "register Ctrl+Alt+T"},
         {"case.lower", "case.title"}},
        // Removed: an empty list leaves nothing.
        {{}, {"unregister Ctrl+Alt+L", "unregister Ctrl+Alt+T"}, {}},
    };
    ServiceFixture f;
    for (const Step& step : steps) {
        // The record is emptied in each round, so that expectedCalls holds only the calls of this
        // step.
        f.facility->clearCalls();
        QCoro::waitFor(f.service->registerTransformHotkeys(step.list));
        EXPECT_EQ(f.facility->calls(), step.expectedCalls);
        EXPECT_EQ(f.service->registeredTransformHotkeys().keys(), step.expectedIds);
        EXPECT_EQ(f.facility->registered().size(), step.list.size());
    }

    QCoro::waitFor(f.service->registerTransformHotkeys({assignment("case.upper", u), assignment("case.lower", l)}));
    // Pressed in the reverse of the list order, so the ids received must follow the presses and
    // not the registrations.
    EXPECT_EQ(f.facility->press(l), 1);
    EXPECT_EQ(f.facility->press(u), 1);
    EXPECT_EQ(f.transformPresses, (QStringList{"case.lower", "case.upper"}));
    EXPECT_EQ(f.palettePresses, 0);

    f.facility->clearCalls();
    QCoro::waitFor(f.service->unregisterTransformHotkeys());
    EXPECT_EQ(f.facility->calls(), (QStringList{"unregister Ctrl+Alt+L", "unregister Ctrl+Alt+U"}));
    EXPECT_TRUE(f.facility->registered().isEmpty());
    EXPECT_TRUE(f.service->registeredTransformHotkeys().isEmpty());
}

TEST(HotkeyService, ARefusedTransformChordIsLoggedAndTheOthersAreStillRegistered) {
    HotkeyLog log;
    ServiceFixture f;
    const HotkeyChord refused = chord("keyJ", kCtrl);
    // The refused chord is the middle one of three, so the test sees both that the earlier
    // registration is kept and that the later one is still tried.
    f.facility->failChord(refused, QStringLiteral("no"));
    QCoro::waitFor(f.service->registerTransformHotkeys({assignment("case.upper", chord("keyU", kCtrl)),
                                                        assignment("json.pretty", refused),
                                                        assignment("case.lower", chord("keyL", kCtrl))}));
    EXPECT_EQ(log.lines(), QStringList{"Failed to register transform hotkey Ctrl+J for json.pretty: no"});
    EXPECT_EQ(f.service->registeredTransformHotkeys().keys(), (QStringList{"case.lower", "case.upper"}));
    // The facility lists chords in order of registration, U before L, while the service's keys
    // above come sorted by transform id, lower before upper.
    EXPECT_EQ(f.facility->registeredNames(), (QStringList{"Ctrl+U", "Ctrl+L"}));
    EXPECT_EQ(f.facility->press(chord("keyL", kCtrl)), 1);
    EXPECT_EQ(f.transformPresses, QStringList{"case.lower"});
}

TEST(HotkeyService, DisposeReleasesThePaletteChordThenEveryTransformChord) {
    ServiceFixture f;
    QCoro::waitFor(f.service->registerHotkey(std::nullopt));
    QCoro::waitFor(f.service->registerTransformHotkeys({assignment("case.upper", chord("keyU", kCtrl))}));
    f.facility->clearCalls();
    // Paused so that the two releases cannot simply complete one after the other unnoticed; if
    // dispose() started both at once, maxInFlight() would show 2.
    f.facility->setPaused(true);
    auto disposed = f.service->dispose();
    drain(*f.facility, *f.service);
    QCoro::waitFor(disposed);
    EXPECT_EQ(f.facility->calls(), (QStringList{"unregister Ctrl+Shift+Comma", "unregister Ctrl+U"}));
    EXPECT_TRUE(f.facility->registered().isEmpty());
    EXPECT_FALSE(f.service->registeredHotkey().has_value());
    EXPECT_TRUE(f.service->registeredTransformHotkeys().isEmpty());
    EXPECT_EQ(f.facility->maxInFlight(), 1);
}

// ---- Following the application state ----

namespace {

struct StateFixture : ServiceFixture {
    // Declared before the state, so it is destroyed after it and the folder exists for as long as
    // the state does.
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;

    explicit StateFixture(const QString& storedAssignments = QString()) {
        state = makeTestAppState(dir, {.releaseOrigin = QStringLiteral("http://127.0.0.1:9")});
        // Has to be written before follow() is called, since the tests expect stored assignments
        // to be registered during that call. An empty argument leaves the preference unset.
        if (!storedAssignments.isEmpty())
            state->preferences().setString(QString::fromLatin1(kTransformHotkeysKey), storedAssignments);
    }

    // Waits until the start has finished, so the initial registrations are already in the
    // facility's record when it returns. Tests that look only at later changes clear that record
    // first.
    bool follow() {
        return QCoro::waitFor(f().service->followState(state->appSettings(), state->transformHotkeys(),
                                                       state->allTransforms(), state->hotkeyRecordingActive()));
    }
    ServiceFixture& f() { return *this; }
    std::optional<QString> storedAssignments() {
        return state->preferences().getString(QString::fromLatin1(kTransformHotkeysKey));
    }
};

} // namespace

TEST(HotkeyServiceFollowingState, StartRegistersThePaletteChordPrunesUnknownTransformsAndRegistersTheRest) {
    const HotkeyChord upper = chord("keyU", kCtrlAlt);
    const HotkeyChord gone = chord("keyG", kCtrlAlt);
    // Holds one assignment whose id belongs to no transform and one that is valid, so pruning must
    // drop the first and keep the second.
    const QString stored =
        transformHotkeysToStoredText({assignment("custom.deleted_preset", gone), assignment("case.upper", upper)});
    StateFixture s(stored);

    EXPECT_TRUE(s.follow());
    EXPECT_EQ(s.facility->calls(), (QStringList{"register Ctrl+Shift+Comma", "register Ctrl+Alt+U"}));
    EXPECT_EQ(s.service->registeredTransformHotkeys().keys(), QStringList{"case.upper"});
    EXPECT_EQ(s.state->transformHotkeys().value(), QList<TransformHotkey>{assignment("case.upper", upper)});
    // The pruned list must also be written back, otherwise the unknown assignment would return
    // with the next load.
    EXPECT_EQ(s.storedAssignments(), transformHotkeysToStoredText({assignment("case.upper", upper)}));
}

TEST(HotkeyServiceFollowingState, ChangesOfThePaletteChordAndOfTheAssignmentsAreRegistered) {
    StateFixture s;
    s.follow();
    const HotkeyChord palette = chord("keyP", kCtrlAlt);
    const HotkeyChord upper = chord("keyU", kCtrlAlt);
    const HotkeyChord lower = chord("keyL", kCtrlAlt);

    struct Step {
        const char* name;
        std::function<void()> change;
        QStringList expectedCalls;
    };
    // The steps build on each other, so their order matters. A setting that does not touch the
    // chord must cause no calls at all. Adding case.lower releases U and then registers U and L,
    // because a changed assignment list is replaced as a whole and not extended.
    const QList<Step> steps{
        {"palette chord set",
         [&] { s.state->appSettings().setHotkey(palette); },
         {"unregister Ctrl+Shift+Comma", "register Ctrl+Alt+P"}},
        {"another setting changed", [&] { s.state->appSettings().setAutoPaste(false); }, {}},
        {"palette chord reset",
         [&] { s.state->appSettings().resetHotkey(); },
         {"unregister Ctrl+Alt+P", "register Ctrl+Shift+Comma"}},
        {"assignment added",
         [&] { s.state->transformHotkeys().setFor(assignment("case.upper", upper)); },
         {"register Ctrl+Alt+U"}},
        {"assignment added",
         [&] { s.state->transformHotkeys().setFor(assignment("case.lower", lower)); },
         {"unregister Ctrl+Alt+U", "register Ctrl+Alt+U", "register Ctrl+Alt+L"}},
        {"assignment removed",
         [&] { s.state->transformHotkeys().remove(QStringLiteral("case.upper")); },
         {"unregister Ctrl+Alt+L", "unregister Ctrl+Alt+U", "register Ctrl+Alt+L"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        s.facility->clearCalls();
        step.change();
        // The facility is not paused, so the work a change sets off is done before the change
        // returns. No event loop is needed before the calls are read.
        EXPECT_TRUE(s.service->isIdle());
        EXPECT_EQ(s.facility->calls(), step.expectedCalls);
    }
    EXPECT_EQ(s.facility->registeredNames(), (QStringList{"Ctrl+Shift+Comma", "Ctrl+Alt+L"}));
    EXPECT_EQ(s.facility->press(lower), 1);
    EXPECT_EQ(s.transformPresses, QStringList{"case.lower"});
}

TEST(HotkeyServiceFollowingState, EveryHotkeyIsSuspendedWhileAChordIsRecorded) {
    const HotkeyChord upper = chord("keyU", kCtrlAlt);
    StateFixture s(transformHotkeysToStoredText({assignment("case.upper", upper)}));
    s.follow();
    s.facility->clearCalls();

    // Both kinds of hotkey are released, the palette chord first, while the saved settings and
    // assignments stay as they are.
    s.state->hotkeyRecordingActive().setActive(true);
    EXPECT_EQ(s.facility->calls(), (QStringList{"unregister Ctrl+Shift+Comma", "unregister Ctrl+Alt+U"}));
    EXPECT_TRUE(s.facility->registered().isEmpty());
    // A press during the recording reaches nothing.
    EXPECT_EQ(s.facility->press(HotkeyService::defaultHotKey()), 0);
    EXPECT_EQ(s.facility->press(upper), 0);

    // What the dialog saves while it records is registered once it closes,
    // not while the chord could still be pressed for the dialog.
    s.facility->clearCalls();
    const HotkeyChord palette = chord("keyP", kCtrlAlt);
    const HotkeyChord lower = chord("keyL", kCtrlAlt);
    s.state->appSettings().setHotkey(palette);
    s.state->transformHotkeys().setFor(assignment("case.lower", lower));
    EXPECT_TRUE(s.facility->calls().isEmpty());

    s.state->hotkeyRecordingActive().setActive(false);
    // Shows the state as it is when the recording ends: the new palette chord P instead of the
    // default, then U, which was assigned before the recording, and L, which was added during it.
    // The default chord is not registered in between.
    EXPECT_EQ(s.facility->calls(), (QStringList{"register Ctrl+Alt+P", "register Ctrl+Alt+U", "register Ctrl+Alt+L"}));
    EXPECT_EQ(s.facility->press(palette), 1);
    EXPECT_EQ(s.facility->press(lower), 1);
    EXPECT_EQ(s.palettePresses, 1);
    EXPECT_EQ(s.transformPresses, QStringList{"case.lower"});
}

TEST(HotkeyServiceFollowingState, AssignmentsOfDeletedTransformsDisappearAndAreReleased) {
    StateFixture s;
    s.follow();
    const CustomPreset preset = s.state->customPresets().add(QStringLiteral("Shout"), QStringLiteral("Make it loud"),
                                                             std::nullopt, ModelTier::standard);
    const HotkeyChord shout = chord("keyS", kCtrlAlt);
    // The preset has to exist before its id is assigned, because assignments to unknown transforms
    // are pruned.
    s.state->transformHotkeys().setFor(assignment(preset.id, shout));
    EXPECT_EQ(s.service->registeredTransformHotkeys().keys(), QStringList{preset.id});

    s.facility->clearCalls();
    s.state->customPresets().remove(preset.id);
    EXPECT_TRUE(s.state->transformHotkeys().value().isEmpty());
    // The stored text becomes an empty list; the preference entry itself is not removed.
    EXPECT_EQ(s.storedAssignments(), QStringLiteral("[]"));
    // Only the chord of the deleted preset is released. The palette chord is neither released nor
    // registered again.
    EXPECT_EQ(s.facility->calls(), QStringList{"unregister Ctrl+Alt+S"});
    EXPECT_EQ(s.facility->registeredNames(), QStringList{"Ctrl+Shift+Comma"});
}
