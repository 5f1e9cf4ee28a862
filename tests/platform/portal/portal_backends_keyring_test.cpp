// The portal backends against a fake XDG desktop portal on a private session
// bus (a real dbus-daemon). The fake runs in this process on a connection of
// its own, so every call and signal crosses the bus as it would with a
// desktop's portal.
#include "fake_desktop_portal.h"
#include "platform/portal/portal_availability.h"
#include "platform/portal/portal_global_shortcuts.h"
#include "platform/portal/portal_host_registration.h"
#include "platform/portal/portal_remote_desktop_keys.h"
#include "support/await_task.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using M = HotkeyModifier;
using Key = FakeDesktopPortal::KeyEvent;
using Bound = FakeDesktopPortal::BoundShortcut;

// Linux input event codes.
constexpr int kCtrl = 29;
constexpr int kShift = 42;
constexpr int kC = 46;
constexpr int kV = 47;
constexpr int kInsert = 110;

// The modifier goes down first and comes up last, so the C is pressed and released while Ctrl is
// held.
const QList<Key> kCopyChord{{kCtrl, 1}, {kC, 1}, {kC, 0}, {kCtrl, 0}};

// What every key sequence starts with: a release of each modifier key the
// user may still hold (left/right Ctrl, Shift, Alt, Meta).
const QList<Key> kModifierReleases{{29, 0}, {97, 0}, {42, 0}, {54, 0}, {56, 0}, {100, 0}, {125, 0}, {126, 0}};

// The lookup result is dereferenced directly, so keyName must be one that keyForName knows, such
// as "keyJ" or "f12".
HotkeyChord physical(const char* keyName, QList<HotkeyModifier> modifiers) {
    return HotkeyChord::create(KeyboardKey::physical(keyForName(QString::fromLatin1(keyName))->usage), modifiers);
}

// Runs the event loop while it waits, for ten seconds at most. The fake and the client both live
// in this process and need that loop to get their messages.
template <typename Predicate> bool waitUntil(Predicate predicate) {
    return QTest::qWaitFor(predicate, 10000);
}

// The order of entries within one binding is not part of what the tests demand, so both sides are
// sorted before they are compared.
QList<Bound> sortedById(QList<Bound> shortcuts) {
    std::sort(shortcuts.begin(), shortcuts.end(), [](const Bound& a, const Bound& b) { return a.id < b.id; });
    return shortcuts;
}

// The keys still down after `events`, in the order they went down.
QList<int> heldAfter(const QList<Key>& events) {
    // Ctrl down, C down, C up leaves {29}. A release of a key that is not down changes nothing, so
    // the modifier releases at the start of a sequence do not count against it.
    QList<int> held;
    for (const Key& event : events) {
        if (event.state == 1 && !held.contains(event.keycode))
            held.append(event.keycode);
        else if (event.state == 0)
            held.removeAll(event.keycode);
    }
    return held;
}

// Every message Qt logs while it lives.
class LogCapture {
public:
    LogCapture() {
        // The lines are static because Qt takes a plain function as handler. They are therefore
        // shared: clearing them gives each capture a fresh start, and two captures must not
        // overlap.
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::_handle);
    }
    // Puts the earlier handler back; until then messages are collected here and not passed on to
    // it.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void _handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        // The category is kept with the text, so a search through all() covers both.
        s_lines.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Gives each test a private bus of its own and named client connections to it. Tests start a fake
// portal only where they need one, so the bus without a portal is a case too.
class PortalBackendsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Not the machine's own portal: only the fake may answer, or nobody.
        const QString problem = m_bus.start(PrivateSessionBus::InstalledServices::notActivated);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // bus.
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    // Names start again at portal-client-1 in the next test. Were the old connection still known
    // to Qt, connectToBus would return it, tied to the previous bus. The objects local to the test
    // body are already gone by now.
    void TearDown() override {
        for (const QString& name : m_clientNames)
            QDBusConnection::disconnectFromBus(name);
    }

    // A connection of the program's own to the private bus.
    QDBusConnection client() {
        // Each call makes a separate connection with its own unique bus name, so the fake sees a
        // new caller every time.
        const QString name = QStringLiteral("portal-client-%1").arg(m_clientNames.size() + 1);
        m_clientNames.append(name);
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(m_bus.address()), name);
        EXPECT_TRUE(connection.isConnected());
        return connection;
    }
    // The answers set on the fake are read when a call arrives, so a test may change them after
    // this and between calls.
    void startPortal(FakeDesktopPortal& portal) {
        const QString problem = portal.start(m_bus.address());
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    PrivateSessionBus m_bus;
    QStringList m_clientNames;
};

// ---- GlobalShortcuts ----

TEST_F(PortalBackendsTest, ShortcutsAreBoundWithTheChordIdsDescriptionsAndTriggers) {
    FakeDesktopPortal portal;
    startPortal(portal);
    const HotkeyChord palette = HotkeyChord::defaultChord();
    const HotkeyChord uppercase = physical("f12", {M::alt, M::meta});
    const HotkeyChord undescribed = physical("keyJ", {M::control});
    // The third chord is left out on purpose: the lookup then returns an empty string, and the
    // backend has to find a description itself.
    const QMap<QString, QString> names{{palette.identifier, QStringLiteral("Open the palette")},
                                       {uppercase.identifier, QStringLiteral("Uppercase")}};
    PortalGlobalShortcuts shortcuts(client(),
                                    [&names](const HotkeyChord& chord) { return names.value(chord.identifier); });

    for (const HotkeyChord& chord : {palette, uppercase, undescribed}) {
        const Result<std::monostate> outcome = awaitTask(shortcuts.registerHotkey(chord, [] {}));
        ASSERT_TRUE(outcome.isOk()) << outcome.error().toStdString();
    }

    // Three registrations share one session, yet each makes a bind call of its own.
    ASSERT_EQ(portal.createdSessions.size(), 1);
    EXPECT_EQ(shortcuts.sessionHandle(), portal.createdSessions.first());
    ASSERT_EQ(portal.bindCalls.size(), 3);
    const Bound paletteBound{palette.identifier, QStringLiteral("Open the palette"),
                             QStringLiteral("CTRL+SHIFT+comma")};
    // Meta is spelled LOGO in the trigger, while the readable description made from the keys says
    // Meta, as the expected "Meta+B" in a later test shows.
    const Bound uppercaseBound{uppercase.identifier, QStringLiteral("Uppercase"), QStringLiteral("ALT+LOGO+F12")};
    // Without a name of its own, a shortcut is described by its keys.
    const Bound undescribedBound{undescribed.identifier, QStringLiteral("Ctrl+J"), QStringLiteral("CTRL+j")};
    // Each binding carries the whole set.
    EXPECT_EQ(portal.bindCalls.at(0), QList<Bound>{paletteBound});
    EXPECT_EQ(sortedById(portal.bindCalls.at(1)), sortedById({paletteBound, uppercaseBound}));
    EXPECT_EQ(sortedById(portal.bindCalls.at(2)), sortedById({paletteBound, uppercaseBound, undescribedBound}));
    // An empty list shows that the program marshals the shortcut list with the signature the fake
    // checks.
    EXPECT_TRUE(portal.refusedCalls.isEmpty()) << portal.refusedCalls.join(QLatin1Char(' ')).toStdString();
}

TEST_F(PortalBackendsTest, AnActivationRunsTheHandlerOfItsIdInOurSessionOnly) {
    FakeDesktopPortal portal;
    startPortal(portal);
    PortalGlobalShortcuts shortcuts(client());
    const HotkeyChord first = physical("keyA", {M::control, M::alt});
    const HotkeyChord second = physical("keyB", {M::control, M::alt});
    int firstPresses = 0;
    int secondPresses = 0;
    ASSERT_TRUE(awaitTask(shortcuts.registerHotkey(first, [&firstPresses] { ++firstPresses; })).isOk());
    ASSERT_TRUE(awaitTask(shortcuts.registerHotkey(second, [&secondPresses] { ++secondPresses; })).isOk());
    const QString session = shortcuts.sessionHandle();

    // Signals arrive in order: by the time the last one has run its handler,
    // the others have been seen and passed over.
    portal.activate(QStringLiteral("/org/freedesktop/portal/desktop/session/1_999/other"), first.identifier);
    portal.activate(session, QStringLiteral("an-id-nobody-registered"));
    portal.activate(session, second.identifier);
    ASSERT_TRUE(waitUntil([&] { return secondPresses == 1; }));
    // This count means something only because the signal with the first chord's id, for a foreign
    // session, was sent before the one just waited for.
    EXPECT_EQ(firstPresses, 0);

    // The fake puts activation_token into the options only when it is given one, and the presses
    // so far had none.
    EXPECT_TRUE(shortcuts.lastActivationToken().isEmpty());

    // A desktop that hands out an activation token with the press.
    portal.activate(session, first.identifier, QStringLiteral("activation-42"));
    ASSERT_TRUE(waitUntil([&] { return firstPresses == 1; }));
    EXPECT_EQ(secondPresses, 1);
    EXPECT_EQ(shortcuts.lastActivationToken(), QStringLiteral("activation-42"));
}

TEST_F(PortalBackendsTest, ReleasingRebindsTheRestAndTheLastReleaseClosesTheSession) {
    FakeDesktopPortal portal;
    startPortal(portal);
    PortalGlobalShortcuts shortcuts(client());
    const HotkeyChord first = physical("keyA", {M::meta});
    const HotkeyChord second = physical("keyB", {M::meta});
    int firstPresses = 0;
    int secondPresses = 0;
    ASSERT_TRUE(awaitTask(shortcuts.registerHotkey(first, [&firstPresses] { ++firstPresses; })).isOk());
    ASSERT_TRUE(awaitTask(shortcuts.registerHotkey(second, [&secondPresses] { ++secondPresses; })).isOk());
    const QString session = shortcuts.sessionHandle();

    // Releasing one of two chords binds the remaining one again. The calls so far carry {A}, {A,
    // B} and now {B}.
    QCoro::waitFor(shortcuts.unregisterHotkey(first));
    ASSERT_EQ(portal.bindCalls.size(), 3);
    EXPECT_EQ(portal.bindCalls.last(),
              (QList<Bound>{{second.identifier, QStringLiteral("Meta+B"), QStringLiteral("LOGO+b")}}));
    // The fake reports this press although the id is no longer bound, so it is the backend that
    // must drop it. The second press follows to show that the first has been dealt with.
    portal.activate(session, first.identifier);
    portal.activate(session, second.identifier);
    ASSERT_TRUE(waitUntil([&] { return secondPresses == 1; }));
    EXPECT_EQ(firstPresses, 0);

    // Releasing what is not registered asks nothing of the portal.
    QCoro::waitFor(shortcuts.unregisterHotkey(first));
    EXPECT_EQ(portal.bindCalls.size(), 3);

    QCoro::waitFor(shortcuts.unregisterHotkey(second));
    // Closing crosses the bus, and the fake handles it in the event loop, so its record may appear
    // after the release has finished.
    ASSERT_TRUE(waitUntil([&] { return portal.closedSessions.contains(session); }));
    EXPECT_TRUE(shortcuts.sessionHandle().isEmpty());
    // The last release closes the session instead of binding an empty set, so no fourth bind call
    // is made.
    EXPECT_EQ(portal.bindCalls.size(), 3);

    // A later registration opens a new session.
    ASSERT_TRUE(awaitTask(shortcuts.registerHotkey(first, [] {})).isOk());
    EXPECT_EQ(portal.createdSessions.size(), 2);
    EXPECT_NE(shortcuts.sessionHandle(), session);
}

// Goes through three ways for a binding to fail, each with its own reason, and then checks that
// none leaves a trace in the next binding.
TEST_F(PortalBackendsTest, ABindingTheUserCancelsOrTheDesktopWithholdsFailsWithAReasonAndHoldsNothing) {
    FakeDesktopPortal portal;
    startPortal(portal);
    PortalGlobalShortcuts shortcuts(client());
    const HotkeyChord cancelled = physical("keyC", {M::control, M::shift});
    const HotkeyChord withheld = physical("keyW", {M::control, M::shift});
    const HotkeyChord kept = physical("keyK", {M::control, M::shift});

    portal.bindResponse = 1;
    const Result<std::monostate> cancelledOutcome = awaitTask(shortcuts.registerHotkey(cancelled, [] {}));
    ASSERT_FALSE(cancelledOutcome.isOk());
    EXPECT_EQ(cancelledOutcome.error(), QStringLiteral("the request was cancelled at the desktop's prompt"));

    portal.bindResponse = 2;
    // The same chord is tried again after the cancelled attempt and reaches the portal again,
    // which shows in the different reason.
    const Result<std::monostate> refusedOutcome = awaitTask(shortcuts.registerHotkey(cancelled, [] {}));
    ASSERT_FALSE(refusedOutcome.isOk());
    EXPECT_EQ(refusedOutcome.error(), QStringLiteral("the desktop refused the request"));

    portal.bindResponse = 0;
    // The fake still answers with success but leaves this id out of the returned list, so the
    // backend has to look at the list and not just at the code.
    portal.withheldShortcutIds = {withheld.identifier};
    const Result<std::monostate> withheldOutcome = awaitTask(shortcuts.registerHotkey(withheld, [] {}));
    ASSERT_FALSE(withheldOutcome.isOk());
    EXPECT_EQ(withheldOutcome.error(), QStringLiteral("the desktop did not take the shortcut"));

    // Neither failed chord is part of the set bound next.
    ASSERT_TRUE(awaitTask(shortcuts.registerHotkey(kept, [] {})).isOk());
    // The set holds just the kept chord. A failed chord left in the backend's set would turn up
    // here, since each binding sends the whole set.
    EXPECT_EQ(portal.bindCalls.last(),
              (QList<Bound>{{kept.identifier, QStringLiteral("Ctrl+Shift+K"), QStringLiteral("CTRL+SHIFT+k")}}));
}

TEST_F(PortalBackendsTest, AChordTheShortcutFormatCannotExpressIsRefusedWithoutAskingThePortal) {
    FakeDesktopPortal portal;
    startPortal(portal);
    PortalGlobalShortcuts shortcuts(client());
    const Result<std::monostate> outcome =
        awaitTask(shortcuts.registerHotkey(physical("keyK", {M::capsLock, M::control}), [] {}));
    ASSERT_FALSE(outcome.isOk());
    EXPECT_EQ(outcome.error(), QStringLiteral("the modifier Caps Lock cannot be part of a desktop shortcut"));
    // No session was created, so the chord was turned down before anything was asked of the
    // portal.
    EXPECT_TRUE(portal.createdSessions.isEmpty());
}

TEST_F(PortalBackendsTest, RegistrationsStartedTogetherEndUpBoundTogether) {
    FakeDesktopPortal portal;
    startPortal(portal);
    PortalGlobalShortcuts shortcuts(client());
    const HotkeyChord first = physical("keyA", {M::alt});
    const HotkeyChord second = physical("keyB", {M::alt});
    GlobalHotkey::PressHandler nothing = [] {};
    // A QCoro task begins to run when it is created, so both registrations are under way before
    // either is awaited. Awaiting the second one first shows that the result does not depend on
    // the order of waiting.
    QCoro::Task<Result<std::monostate>> firstTask = shortcuts.registerHotkey(first, nothing);
    QCoro::Task<Result<std::monostate>> secondTask = shortcuts.registerHotkey(second, nothing);
    ASSERT_TRUE(awaitTask(std::move(secondTask)).isOk());
    ASSERT_TRUE(awaitTask(std::move(firstTask)).isOk());

    // The second registration has to share the session the first is still opening; a second entry
    // here would mean that each opened its own.
    EXPECT_EQ(portal.createdSessions.size(), 1);
    ASSERT_EQ(portal.bindCalls.size(), 2);
    QSet<QString> lastIds;
    for (const Bound& bound : portal.bindCalls.last())
        lastIds.insert(bound.id);
    // Compared as a set, since only membership matters. The last bind call must hold both chords,
    // or the later registration would have pushed out the earlier.
    EXPECT_EQ(lastIds, (QSet<QString>{first.identifier, second.identifier}));
}

// No fake is started, and the bus does not activate installed services, so nobody owns the
// portal's name.
TEST_F(PortalBackendsTest, WithoutAPortalRegistrationFailsWithAReason) {
    PortalGlobalShortcuts shortcuts(client());
    const Result<std::monostate> outcome = awaitTask(shortcuts.registerHotkey(HotkeyChord::defaultChord(), [] {}));
    ASSERT_FALSE(outcome.isOk());
    EXPECT_EQ(outcome.error(), QStringLiteral("no desktop portal runs on the session bus"));
}

// The portal's name is on the bus, but the fake refuses to give a version for GlobalShortcuts, so
// the reason names the interface and not a missing portal.
TEST_F(PortalBackendsTest, APortalWithoutGlobalShortcutsSaysSo) {
    // GNOME 43's portal: remote desktop only.
    FakeDesktopPortal portal(FakeDesktopPortal::Offer{0, 2});
    startPortal(portal);
    PortalGlobalShortcuts shortcuts(client());
    const Result<std::monostate> outcome = awaitTask(shortcuts.registerHotkey(HotkeyChord::defaultChord(), [] {}));
    ASSERT_FALSE(outcome.isOk());
    EXPECT_EQ(outcome.error(),
              QStringLiteral("the desktop portal does not offer org.freedesktop.portal.GlobalShortcuts"));
}

// ---- RemoteDesktop ----

struct KeysCase {
    // Becomes the last part of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there.
    const char* name;
    // The task works on the simulator it was given, so that object must live until the task has
    // finished.
    std::function<QCoro::Task<>(PortalRemoteDesktopKeys&)> send;
    // What must follow the modifier releases, which are the same in every case and are added by
    // the test.
    QList<Key> chord;
};

// Test listings name a case, not its bytes.
void PrintTo(const KeysCase& keysCase, std::ostream* out) {
    *out << keysCase.name;
}

class PortalKeysTest : public PortalBackendsTest, public ::testing::WithParamInterface<KeysCase> {};

// Runs once per shortcut. No start() is called first: asking for keys has to open the session by
// itself.
TEST_P(PortalKeysTest, KeysArriveAsTheChordAfterTheModifiersAreLetGoAndNothingStaysHeld) {
    FakeDesktopPortal portal;
    startPortal(portal);
    PortalRemoteDesktopKeys keys(client(), PortalRestoreTokenStore{});
    QCoro::waitFor(GetParam().send(keys));

    EXPECT_TRUE(keys.available());
    EXPECT_TRUE(keys.failureReason().isEmpty());
    // The whole sequence is compared, order included: copy gives 8 releases and 4 chord events, 12
    // in all, and ctrlShiftC gives 8 and 6, so 14.
    EXPECT_EQ(portal.keys, kModifierReleases + GetParam().chord);
    EXPECT_TRUE(heldAfter(portal.keys).isEmpty());
    EXPECT_TRUE(portal.refusedCalls.isEmpty()) << portal.refusedCalls.join(QLatin1Char(' ')).toStdString();
}

// In each expected chord the modifiers go down before the key and come up after it in reverse
// order, so Ctrl, Shift, C is released as C, Shift, Ctrl.
INSTANTIATE_TEST_SUITE_P(
    EachShortcut, PortalKeysTest,
    ::testing::Values(KeysCase{"copy",
                               [](PortalRemoteDesktopKeys& keys) { return keys.simulateCopy(); },
                               {{kCtrl, 1}, {kC, 1}, {kC, 0}, {kCtrl, 0}}},
                      KeysCase{"paste",
                               [](PortalRemoteDesktopKeys& keys) { return keys.simulatePaste(); },
                               {{kCtrl, 1}, {kV, 1}, {kV, 0}, {kCtrl, 0}}},
                      KeysCase{"ctrlShiftC",
                               [](PortalRemoteDesktopKeys& keys) {
                                   return keys.simulateTerminalShortcut(TerminalShortcut::ctrlShiftC);
                               },
                               {{kCtrl, 1}, {kShift, 1}, {kC, 1}, {kC, 0}, {kShift, 0}, {kCtrl, 0}}},
                      KeysCase{"ctrlShiftV",
                               [](PortalRemoteDesktopKeys& keys) {
                                   return keys.simulateTerminalShortcut(TerminalShortcut::ctrlShiftV);
                               },
                               {{kCtrl, 1}, {kShift, 1}, {kV, 1}, {kV, 0}, {kShift, 0}, {kCtrl, 0}}},
                      KeysCase{"shiftInsert",
                               [](PortalRemoteDesktopKeys& keys) {
                                   return keys.simulateTerminalShortcut(TerminalShortcut::shiftInsert);
                               },
                               {{kShift, 1}, {kInsert, 1}, {kInsert, 0}, {kShift, 0}}}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

TEST_F(PortalBackendsTest, KeySequencesAskedForTogetherDoNotInterleave) {
    FakeDesktopPortal portal;
    startPortal(portal);
    PortalRemoteDesktopKeys keys(client(), PortalRestoreTokenStore{});
    // Both tasks are running before either is awaited, so the paste is asked for while the copy
    // may still be waiting for its session.
    QCoro::Task<> copy = keys.simulateCopy();
    QCoro::Task<> paste = keys.simulatePaste();
    QCoro::waitFor(paste);
    QCoro::waitFor(copy);

    const QList<Key> copyKeys{{kCtrl, 1}, {kC, 1}, {kC, 0}, {kCtrl, 0}};
    const QList<Key> pasteKeys{{kCtrl, 1}, {kV, 1}, {kV, 0}, {kCtrl, 0}};
    // 24 events, with the copy complete before the paste starts, although the paste is awaited
    // first. Mixed sequences could press V or C under the wrong modifiers.
    EXPECT_EQ(portal.keys, kModifierReleases + copyKeys + kModifierReleases + pasteKeys);
    // One session and one permission prompt for both.
    EXPECT_EQ(portal.createdSessions.size(), 1);
    EXPECT_EQ(portal.startCalls, 1);
}

TEST_F(PortalBackendsTest, TheRestoreTokenIsStoredAfterStartAndOfferedToTheNextSessionButNeverLogged) {
    FakeDesktopPortal portal;
    startPortal(portal);
    // Installed before the simulator exists, so it also sees what is logged while the session is
    // set up.
    LogCapture logs;
    QString stored;
    int writes = 0;
    // The store is a pair of callbacks, one to read and one to write. Both simulators below use
    // the same variable, as two runs of a program would share their saved settings.
    const PortalRestoreTokenStore store{[&stored] { return stored; },
                                        [&stored, &writes](const QString& token) {
                                            stored = token;
                                            ++writes;
                                        }};
    // Kept outside the block, because the session's close is checked after the simulator that
    // owned it is gone.
    QString firstSession;
    {
        PortalRemoteDesktopKeys keys(client(), store);
        ASSERT_TRUE(awaitTask(keys.start()));
        ASSERT_EQ(portal.issuedRestoreTokens.size(), 1);
        EXPECT_EQ(stored, portal.issuedRestoreTokens.at(0));
        EXPECT_EQ(writes, 1);
        firstSession = portal.createdSessions.value(0);
    }
    // The session goes with its simulator.
    ASSERT_TRUE(waitUntil([&] { return portal.closedSessions.contains(firstSession); }));

    PortalRemoteDesktopKeys again(client(), store);
    // The second simulator gets no explicit start(), so this also shows that a start caused by a
    // key offers the stored token.
    QCoro::waitFor(again.simulatePaste());
    EXPECT_TRUE(again.available());

    ASSERT_EQ(portal.selectDevicesOptions.size(), 2);
    const QVariantMap& first = portal.selectDevicesOptions.at(0);
    EXPECT_EQ(first.value(QStringLiteral("types")).toUInt(), 1u);
    // The type is checked by hand because the signature a{sv} hides it: an int in the map would
    // pass the fake's signature check unnoticed.
    EXPECT_EQ(first.value(QStringLiteral("types")).metaType(), QMetaType::fromType<uint>());
    EXPECT_EQ(first.value(QStringLiteral("persist_mode")).toUInt(), 2u);
    EXPECT_EQ(first.value(QStringLiteral("persist_mode")).metaType(), QMetaType::fromType<uint>());
    // Without a stored token the option must be missing altogether, not present as an empty
    // string.
    EXPECT_FALSE(first.contains(QStringLiteral("restore_token")));
    const QVariantMap& second = portal.selectDevicesOptions.at(1);
    // The second session offers the token from the first start; the start then yields another one,
    // which replaces it in the store.
    EXPECT_EQ(second.value(QStringLiteral("restore_token")).toString(), portal.issuedRestoreTokens.at(0));
    EXPECT_EQ(second.value(QStringLiteral("persist_mode")).toUInt(), 2u);
    // The desktop hands out a new token each time; the newest is kept.
    ASSERT_EQ(portal.issuedRestoreTokens.size(), 2);
    EXPECT_EQ(stored, portal.issuedRestoreTokens.at(1));
    EXPECT_EQ(writes, 2);

    // Covers both tokens, the one that was offered again and the one just received.
    for (const QString& token : portal.issuedRestoreTokens)
        EXPECT_FALSE(logs.all().contains(token)) << logs.all().toStdString();
}

TEST_F(PortalBackendsTest, ADeniedStartSendsNoKeysSaysWhyOnceAndAsksAgainOnlyWhenToldTo) {
    FakeDesktopPortal portal;
    startPortal(portal);
    portal.startResponse = 1;
    QString stored;
    PortalRemoteDesktopKeys keys(
        client(), PortalRestoreTokenStore{[&stored] { return stored; }, [&stored](const QString& t) { stored = t; }});
    // Attached before the first attempt, so the counts below cover every change.
    QSignalSpy changes(&keys, &PortalRemoteDesktopKeys::availabilityChanged);

    QCoro::waitFor(keys.simulateCopy());
    EXPECT_TRUE(portal.keys.isEmpty());
    EXPECT_FALSE(keys.available());
    EXPECT_EQ(keys.failureReason(), QStringLiteral("the desktop did not allow sending keys: the request was "
                                                   "cancelled at the desktop's prompt"));
    // The simulator was not available before either, yet the denial is signalled once, so that
    // listeners learn the reason.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(stored.isEmpty());
    // The session of the refused start is closed.
    ASSERT_TRUE(waitUntil([&] { return portal.closedSessions.size() == 1; }));

    // Later keys do not bring the prompt back.
    QCoro::waitFor(keys.simulatePaste());
    QCoro::waitFor(keys.simulateTerminalShortcut(TerminalShortcut::ctrlShiftV));
    // Three key requests have been made by now, but only the first led to a Start call.
    EXPECT_EQ(portal.startCalls, 1);
    EXPECT_TRUE(portal.keys.isEmpty());
    EXPECT_EQ(changes.count(), 1);

    // Asked again on purpose, and allowed this time.
    portal.startResponse = 0;
    // An explicit start() is what lifts the earlier denial; asking for keys does not.
    ASSERT_TRUE(awaitTask(keys.start()));
    EXPECT_TRUE(keys.available());
    EXPECT_TRUE(keys.failureReason().isEmpty());
    EXPECT_EQ(changes.count(), 2);
    QCoro::waitFor(keys.simulateCopy());
    // Only the last copy arrives. The copy and the pastes asked for while keys were denied were
    // dropped, not saved up.
    EXPECT_EQ(portal.keys, kModifierReleases + kCopyChord);
}

TEST_F(PortalBackendsTest, AStartThatGrantsNoKeyboardOrFindsNoPortalLeavesKeysUnavailable) {
    {
        FakeDesktopPortal portal;
        startPortal(portal);
        // Start succeeds with code 0, but the granted devices lack the keyboard, so the code alone
        // does not tell whether keys may be sent.
        portal.grantedDevices = 2; // a pointer only
        PortalRemoteDesktopKeys keys(client(), PortalRestoreTokenStore{});
        QCoro::waitFor(keys.simulatePaste());
        EXPECT_FALSE(keys.available());
        EXPECT_EQ(keys.failureReason(), QStringLiteral("the desktop allowed no keyboard"));
        EXPECT_TRUE(portal.keys.isEmpty());
    }
    // The fake has left the bus with the end of its block, so this simulator finds no portal at
    // all.
    PortalRemoteDesktopKeys keys(client(), PortalRestoreTokenStore{});
    EXPECT_FALSE(awaitTask(keys.start()));
    EXPECT_FALSE(keys.available());
    EXPECT_EQ(keys.failureReason(), QStringLiteral("no desktop portal runs on the session bus"));
}

TEST_F(PortalBackendsTest, ASessionTheDesktopClosesIsOpenedAgainWithTheTokenAtTheNextKey) {
    FakeDesktopPortal portal;
    startPortal(portal);
    QString stored;
    PortalRemoteDesktopKeys keys(
        client(), PortalRestoreTokenStore{[&stored] { return stored; }, [&stored](const QString& t) { stored = t; }});
    ASSERT_TRUE(awaitTask(keys.start()));
    // Also removes the session from the fake, so a key sent with the old handle would be refused
    // as not started.
    portal.closeSessionFromDesktop(portal.createdSessions.first());
    ASSERT_TRUE(waitUntil([&] { return !keys.available(); }));
    // An ended session leaves no failure reason, unlike a denied start, and the next key may open
    // a new one.
    EXPECT_TRUE(keys.failureReason().isEmpty());

    QCoro::waitFor(keys.simulateCopy());
    EXPECT_TRUE(keys.available());
    EXPECT_EQ(portal.createdSessions.size(), 2);
    ASSERT_EQ(portal.selectDevicesOptions.size(), 2);
    // The reopened session offers the token issued to the first one.
    EXPECT_EQ(portal.selectDevicesOptions.at(1).value(QStringLiteral("restore_token")).toString(),
              portal.issuedRestoreTokens.at(0));
    // start() sent no keys of its own, so the fake has seen just this one copy.
    EXPECT_EQ(portal.keys, kModifierReleases + kCopyChord);
}

TEST_F(PortalBackendsTest, AResponseThatComesBeforeTheReplyIsNotMissed) {
    FakeDesktopPortal portal;
    startPortal(portal);
    // Applies to both backends below. Each must listen on the Request path before it makes the
    // call, since the Response is already out when the reply comes.
    portal.respondBeforeReply = true;
    PortalGlobalShortcuts shortcuts(client());
    ASSERT_TRUE(awaitTask(shortcuts.registerHotkey(HotkeyChord::defaultChord(), [] {})).isOk());
    PortalRemoteDesktopKeys keys(client(), PortalRestoreTokenStore{});
    QCoro::waitFor(keys.simulateCopy());
    EXPECT_EQ(portal.keys.size(), kModifierReleases.size() + 4);
}

// ---- Host application id ----

TEST_F(PortalBackendsTest, TheApplicationIdIsRegisteredOnceAndBeforeAnyOtherCall) {
    FakeDesktopPortal portal;
    startPortal(portal);
    const QString appId = QStringLiteral("app.tandrytext.TandryText");

    // Kept in a variable because registration belongs to the connection: calling client() again
    // would give another unique name, and to the fake another caller.
    QDBusConnection first = client();
    ASSERT_TRUE(awaitTask(registerPortalHostApp(first, appId)).isOk());
    // baseService() is the connection's unique name, the same key under which the fake records its
    // callers.
    EXPECT_EQ(portal.registeredAppIds.value(first.baseService()), appId);
    const Result<std::monostate> again = awaitTask(registerPortalHostApp(first, appId));
    ASSERT_FALSE(again.isOk());
    // The part after the colon is the text of the fake's error reply, passed on to the user of the
    // function.
    EXPECT_EQ(again.error(), QStringLiteral("the desktop portal did not take the application id: Connection already "
                                            "associated with an application ID"));
    // Registered, the connection goes on to use the portal.
    PortalGlobalShortcuts shortcuts(first);
    ASSERT_TRUE(awaitTask(shortcuts.registerHotkey(HotkeyChord::defaultChord(), [] {})).isOk());

    // Too late once the connection has made another call.
    QDBusConnection second = client();
    PortalRemoteDesktopKeys keys(second, PortalRestoreTokenStore{});
    // Starting a session makes portal calls, which puts this connection among the fake's callers,
    // and Register is then refused.
    ASSERT_TRUE(awaitTask(keys.start()));
    const Result<std::monostate> late = awaitTask(registerPortalHostApp(second, appId));
    ASSERT_FALSE(late.isOk());
    EXPECT_FALSE(portal.registeredAppIds.contains(second.baseService()));
}

// Tells two failures of the Register call apart: a portal without the registry counts as success,
// a bus without a portal does not.
TEST_F(PortalBackendsTest, APortalWithoutTheRegistryNeedsNoRegistrationAndNoPortalIsAFailure) {
    {
        // xdg-desktop-portal before 1.19.
        FakeDesktopPortal older(FakeDesktopPortal::Offer{1, 2, false});
        startPortal(older);
        EXPECT_TRUE(awaitTask(registerPortalHostApp(client(), QStringLiteral("app.tandrytext.TandryText"))).isOk());
        // Success here does not mean that an id was recorded: the fake did not take the call.
        EXPECT_TRUE(older.registeredAppIds.isEmpty());
    }
    const Result<std::monostate> none =
        awaitTask(registerPortalHostApp(client(), QStringLiteral("app.tandrytext.TandryText")));
    ASSERT_FALSE(none.isOk());
    EXPECT_EQ(none.error(), QStringLiteral("no desktop portal runs on the session bus"));
}

// ---- Probe ----

TEST_F(PortalBackendsTest, TheProbeReportsTheInterfacesAndVersionsOnOffer) {
    {
        // Each fake lives in its own block so that it gives up the portal's name before the next
        // one takes it.
        FakeDesktopPortal plasma(FakeDesktopPortal::Offer{1, 2});
        startPortal(plasma);
        EXPECT_EQ(awaitTask(probePortals(client())), (PortalAvailability{1, 2}));
    }
    {
        // GNOME 43: remote desktop, no global shortcuts.
        FakeDesktopPortal gnome(FakeDesktopPortal::Offer{0, 2});
        startPortal(gnome);
        const PortalAvailability availability = awaitTask(probePortals(client()));
        // The fake answers the version request for this interface with an error, and the probe has
        // to report it as absent instead of failing as a whole.
        EXPECT_FALSE(availability.hasGlobalShortcuts());
        EXPECT_TRUE(availability.hasRemoteDesktop());
        EXPECT_EQ(availability.remoteDesktopVersion, 2u);
    }
    // No portal on the bus at all.
    const PortalAvailability none = awaitTask(probePortals(client()));
    // Without a portal the probe still finishes and gives the default value, so callers need no
    // separate error path.
    EXPECT_EQ(none, PortalAvailability{});
}

} // namespace
