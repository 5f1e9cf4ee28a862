/*
 * Checks global hotkeys on X11 at two levels: the mapping from a chord to a keycode and modifier
 * bits, which needs no server, and real key grabs on an X server. The program normally runs as two
 * processes: the first tries to start the server, then launches the same executable again with a
 * marker in its environment, and that child runs the tests. Server tests press keys through
 * xdotool and use a second X connection to see from outside which grabs are held. Hotkey callbacks
 * append names to a list in the fixture, and a barrier chord pressed last tells when that list is
 * complete. Without a server the fixture's tests skip, while the remaining ones still run.
 */
#include "platform/x11/x11_global_hotkey.h"

#include "support/printers.h"

#include "desktop/hotkey_service.h"
#include "support/await_task.h"
#include "support/x11_session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

constexpr quint32 kShift = ShiftMask;
constexpr quint32 kLock = LockMask;
constexpr quint32 kControl = ControlMask;
constexpr quint32 kMod1 = Mod1Mask;
constexpr quint32 kMod2 = Mod2Mask;
constexpr quint32 kMod4 = Mod4Mask;
// X keycode of the comma key (evdev KEY_COMMA 51 + 8).
constexpr quint32 kCommaKeycode = 59;

// keyName has to be a name keyForName() knows, because the lookup result is dereferenced at once.
// The chord is built from the key's usage, so it stands for a position on the keyboard and not for
// a symbol.
HotkeyChord physical(const char* keyName, QList<HotkeyModifier> modifiers) {
    return HotkeyChord::create(KeyboardKey::physical(keyForName(QString::fromLatin1(keyName))->usage), modifiers);
}

const QList<HotkeyModifier> kCtrlShift{HotkeyModifier::control, HotkeyModifier::shift};

// ---- Chord to grab, without a server ----

TEST(X11KeyGrab, ChordsMapToTheKeycodeOfTheirKeyAndTheModifierBitsOfTheLayout) {
    struct Case {
        const char* name;
        HotkeyChord chord;
        X11ModifierMasks masks;
        quint32 layoutKeycode; // what the layout answers for a logical key's symbol (0: none)
        quint32 keycode;
        quint32 modifiers;
    };
    // Only Alt moves; the other masks keep their defaults. Expecting Mod3Mask then shows that the
    // bit is taken from the masks passed in and not from a fixed Mod1.
    X11ModifierMasks altOnMod3;
    altOnMod3.alt = Mod3Mask;
    // The layout's answer for comma, 61, differs from the US position, 59, so the result tells
    // which source was used: 61 for the logical comma, 59 for the physical one, and 59 again for
    // the logical one when the layout answers 0. K and F9 follow the same evdev + 8 rule: 37 + 8 =
    // 45 and 67 + 8 = 75.
    const QList<Case> cases{
        {"default chord: logical comma where the layout puts it",
         HotkeyChord::defaultChord(),
         {},
         61,
         61,
         kControl | kShift},
        {"logical key missing from the layout: its US position",
         HotkeyChord::defaultChord(),
         {},
         0,
         kCommaKeycode,
         kControl | kShift},
        {"physical comma: evdev 51 + 8, whatever the layout says",
         physical("comma", kCtrlShift),
         {},
         61,
         kCommaKeycode,
         kControl | kShift},
        {"Alt and Meta use the usual bits",
         physical("keyK", {HotkeyModifier::alt, HotkeyModifier::meta}),
         {},
         0,
         45,
         kMod1 | kMod4},
        {"Alt follows the modifier map", physical("keyK", {HotkeyModifier::alt}), altOnMod3, 0, 45, Mod3Mask},
        {"Caps Lock as a modifier", physical("f9", {HotkeyModifier::capsLock}), {}, 0, 75, kLock},
        {"no modifiers at all",
         HotkeyChord::create(KeyboardKey::physical(keyForName(u"f9")->usage), std::nullopt),
         {},
         0,
         75,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup stands in for the layout and knows only the comma; another symbol would get
        // 0, meaning the layout has no key for it.
        const Result<X11KeyGrab> grab =
            x11KeyGrabFor(c.chord, c.masks, [&](quint32 keysym) { return keysym == XK_comma ? c.layoutKeycode : 0; });
        ASSERT_TRUE(grab.isOk()) << grab.error().toStdString();
        EXPECT_EQ(grab.value().keycode, c.keycode);
        // Compared as a whole, so a surplus bit fails as well as a missing one: Ctrl+Shift has to
        // be exactly 4 | 1 = 5.
        EXPECT_EQ(grab.value().modifiers, c.modifiers);
    }
}

TEST(X11KeyGrab, ChordsThatCannotBeGrabbedExactlyAreRefused) {
    struct Case {
        const char* name;
        HotkeyChord chord;
        QString error;
    };
    // physical() can only build keys that have a name, so a valid chord is made first and its key
    // is then replaced with a usage that has to be refused.
    HotkeyChord unknown = physical("keyK", {HotkeyModifier::control});
    unknown.key = KeyboardKey::physical(0x000700ff);
    const QList<Case> cases{
        {"Fn never reaches the server", physical("keyK", {HotkeyModifier::fn, HotkeyModifier::control}),
         "the modifier Fn cannot be part of a global hotkey on X11"},
        {"unknown key", unknown, "Invalid keyboard key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No layout lookup is passed in: both chords hold physical keys, for which the layout's
        // answer does not count.
        const Result<X11KeyGrab> grab = x11KeyGrabFor(c.chord, {}, {});
        // Fatal on purpose: error() on the next line is only meaningful once the result is known
        // to be a failure.
        ASSERT_FALSE(grab.isOk());
        EXPECT_EQ(grab.error(), c.error);
    }
}

TEST(X11KeyGrab, EveryLockCombinationIsGrabbedAndIgnoredWhenMatching) {
    X11ModifierMasks masks; // Num Lock on Mod2
    const X11KeyGrab ctrlShift{kCommaKeycode, kControl | kShift};
    // Here Caps Lock belongs to the chord itself, so its bit has to count when matching and only
    // Num Lock may be ignored.
    const X11KeyGrab withCaps{kCommaKeycode, kControl | kLock};
    EXPECT_EQ(x11IgnoredLockBits(ctrlShift, masks), kLock | kMod2);
    EXPECT_EQ(x11IgnoredLockBits(withCaps, masks), kMod2);
    X11ModifierMasks noNumLock;
    // Zero means that no modifier bit carries Num Lock, which leaves Caps Lock as the only bit to
    // ignore.
    noNumLock.numLock = 0;
    EXPECT_EQ(x11IgnoredLockBits(ctrlShift, noNumLock), kLock);

    // A passive grab fires only for the exact modifier state it names, so a chord needs one grab
    // for each combination of the ignored bits. With Ctrl+Shift = 5, Lock = 2 and Mod2 = 16 the
    // variants are 5, 7, 21 and 23. The list comparison also fixes their order, plain chord first.
    const quint32 cs = kControl | kShift;
    EXPECT_EQ(x11LockVariants(cs, kLock | kMod2), (QList<quint32>{cs, cs | kLock, cs | kMod2, cs | kLock | kMod2}));
    EXPECT_EQ(x11LockVariants(cs, kLock), (QList<quint32>{cs, cs | kLock}));
    // With nothing to ignore the result is still the chord itself, not an empty list; otherwise
    // such a chord would not be grabbed at all.
    EXPECT_EQ(x11LockVariants(cs, 0), QList<quint32>{cs});

    struct Match {
        quint32 state;
        bool matches;
    };
    // A state matches when it equals the chord once the ignored locks and the mouse buttons are
    // left out. State 23 (5 | 16 | 2) comes down to 5 and matches; 85 (5 | 64 | 16) comes down to
    // 69, because Meta is still in it, and does not. A missing modifier fails just like an extra
    // one.
    const QList<Match> matches{
        {cs, true},
        {cs | kLock, true},
        {cs | kMod2 | kLock, true},
        {cs | Button1Mask, true}, // a held mouse button is not a modifier
        {kControl, false},
        {cs | kMod1, false},
        {cs | kMod4 | kMod2, false},
    };
    for (const Match& m : matches)
        EXPECT_EQ(x11StateMatches(m.state, cs, kLock | kMod2), m.matches) << "state " << m.state;
}

// ---- Against a real X server ----

QString unavailableReason() {
    // main() sets this variable in the child when the server did not start. An unset variable
    // reads as an empty string, which the fixture takes to mean that a server is there.
    return qEnvironmentVariable("TANDRY_X11_UNAVAILABLE");
}

// Presses keys through XTest, as a user would: passive grabs see it.
bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // Also false when xdotool could not be started, so a missing tool ends up as a plain false.
    // After a timeout the process is killed and waited for, so that the QProcess is not destroyed
    // while its program still runs.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    // The exit code means something only after a normal exit, so a crash has to be ruled out
    // separately.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool waitUntil(const std::function<bool()>& condition) {
    return X11Session::waitUntil(condition, std::chrono::milliseconds(5000), std::chrono::milliseconds(10));
}

// A second X client, to hold chords the way another program would.
class OtherClient {
public:
    // Connects to the display named in the environment. The fixture holds this object as a member,
    // so it is constructed even for tests that are about to skip; a failed connection therefore
    // has to stay a harmless null until isOpen() is asked.
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool isOpen() const { return m_display != nullptr; }

    // Grabs the key with the given modifiers; false when the server refuses
    // (BadAccess: someone else holds it). Refused grabs are not kept.
    bool grab(quint32 keycode, quint32 modifiers) {
        // Flushes earlier requests first, so that an error from one of them reaches the old
        // handler and is not mistaken for a refusal of this grab.
        XSync(m_display, False);
        s_error = Success;
        // The handler applies to the whole process, and Xlib's default one ends the program on an
        // error. It is swapped only around this one request and put back afterwards.
        XErrorHandler previous = XSetErrorHandler(&OtherClient::trap);
        XGrabKey(m_display, int(keycode), modifiers, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync);
        // XGrabKey merely queues a request and errors come back asynchronously. Without this round
        // trip the handler would be restored, and s_error read, before the server had answered.
        XSync(m_display, False);
        XSetErrorHandler(previous);
        if (s_error != Success)
            return false;
        // Only granted grabs are remembered, so releaseAll() undoes exactly what this client
        // holds.
        m_grabs.append({keycode, modifiers});
        return true;
    }
    void releaseAll() {
        for (const auto& [keycode, modifiers] : std::as_const(m_grabs))
            XUngrabKey(m_display, int(keycode), modifiers, DefaultRootWindow(m_display));
        m_grabs.clear();
        // Waits until the server has handled the ungrabs. The facility talks over another
        // connection, and its next grab could otherwise overtake them and be refused.
        XSync(m_display, False);
    }
    // Whether every lock variant of the chord is free to take; gives them back.
    bool canTakeAllVariants(quint32 keycode, quint32 modifiers) {
        // Works by really taking the grabs, so it also drops any hold taken earlier with grab():
        // releaseAll() does not tell them apart. Call it only when those are no longer needed.
        bool all = true;
        for (quint32 variant : x11LockVariants(modifiers, kLock | kMod2))
            all = grab(keycode, variant) && all;
        releaseAll();
        return all;
    }
    // Looks at the locked modifiers, not at keys held down, and relies on Num Lock sitting on
    // Mod2, as the lock variants in these tests do.
    bool numLockOn() {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return (state.locked_mods & kMod2) != 0;
    }

private:
    // Xlib takes a plain function pointer without user data, so the error code has to travel
    // through a static that all instances share.
    static int trap(Display*, XErrorEvent* event) {
        s_error = event->error_code;
        return 0;
    }
    static inline int s_error = Success;
    Display* m_display;
    // Keycode and modifiers of each grab this client was granted and has not yet released.
    QList<std::pair<quint32, quint32>> m_grabs;
};

// gtest builds a new fixture for each test, so registrations and recorded presses do not carry
// over. Lock keys are different: their state lives in the server, and a test that switches one on
// has to switch it off again.
class X11GlobalHotkeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() keeps the test body from running, so the bodies may rely on facility
        // being set and on the second client being connected.
        if (!unavailableReason().isEmpty())
            GTEST_SKIP() << "no X11 server: " << unavailableReason().toStdString();
        facility = GlobalHotkey::forPlatform();
        // forPlatform() can also answer with a facility that refuses chords. Checking the type
        // here makes a wrong choice fail at once instead of as a puzzling registration error
        // later.
        ASSERT_NE(dynamic_cast<X11GlobalHotkey*>(facility.get()), nullptr);
        ASSERT_TRUE(other.isOpen());
    }

    // Blocks until the registration has finished. Each press then appends the name, so the list
    // shows which registration fired, how often and in what order. The callback keeps a pointer to
    // the fixture, which therefore has to outlive the registration.
    Result<std::monostate> registerChord(const HotkeyChord& chord, const QString& name) {
        return awaitTask(facility->registerHotkey(chord, [this, name] { presses.append(name); }));
    }
    // Presses `keys`, then a barrier chord that is surely registered, and
    // waits for the barrier: X delivers in order, so whatever the first press
    // caused has arrived by then.
    void pressThenBarrier(const QString& keys) {
        // addBarrier() has to come first, or the wait below runs into its timeout. A failed
        // ASSERT_ leaves only this helper, not the test that called it.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), keys}));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+b")}));
        ASSERT_TRUE(waitUntil([&] { return presses.contains(QStringLiteral("barrier")); }));
        // Takes out just the barrier; presses recorded earlier stay, so callers that want a fresh
        // count clear the list themselves.
        presses.removeAll(QStringLiteral("barrier"));
    }
    void addBarrier() {
        ASSERT_TRUE(
            registerChord(physical("keyB", {HotkeyModifier::control, HotkeyModifier::alt}), QStringLiteral("barrier"))
                .isOk());
    }

    std::unique_ptr<GlobalHotkey> facility;
    OtherClient other;
    QStringList presses;
};

TEST_F(X11GlobalHotkeyTest, GrabbedChordsReportTheirPressesInEveryLockStateAndNothingElse) {
    addBarrier();
    struct Case {
        const char* name;
        HotkeyChord chord;
        QString keys;       // the chord as xdotool presses it
        QString nearMiss;   // a similar press that must not count
        QString lockToggle; // a lock key switched on for the case, or empty
    };
    const QList<Case> cases{
        {"default Ctrl+Shift+Comma", HotkeyChord::defaultChord(), "ctrl+shift+comma", "ctrl+comma", ""},
        {"default chord with Num Lock on", HotkeyChord::defaultChord(), "ctrl+shift+comma", "shift+comma", "Num_Lock"},
        {"default chord with Caps Lock on", HotkeyChord::defaultChord(), "ctrl+shift+comma", "ctrl+alt+comma",
         "Caps_Lock"},
        {"physical Alt+K", physical("keyK", {HotkeyModifier::alt}), "alt+k", "ctrl+alt+k", ""},
        {"Meta+F9", physical("f9", {HotkeyModifier::meta}), "super+F9", "F9", "Num_Lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presses.clear();
        if (!c.lockToggle.isEmpty()) {
            ASSERT_TRUE(xdotool({QStringLiteral("key"), c.lockToggle}));
            // If the key had not switched the lock on, this case would silently repeat the plain
            // one.
            if (c.lockToggle == QLatin1String("Num_Lock")) {
                ASSERT_TRUE(other.numLockOn());
            }
        }
        // Registered while the lock is already on, so the grab has to work in that state from the
        // start.
        ASSERT_TRUE(registerChord(c.chord, QStringLiteral("chord")).isOk());

        // The near miss goes first, while the list is still empty: an entry at this point can only
        // come from a wrong match.
        pressThenBarrier(c.nearMiss);
        EXPECT_TRUE(presses.isEmpty()) << presses.join(',').toStdString();
        pressThenBarrier(c.keys);
        EXPECT_EQ(presses, QStringList{"chord"});

        // Released: the press goes by unseen again.
        QCoro::waitFor(facility->unregisterHotkey(c.chord));
        // The list is not cleared after the first press, so a chord that was still grabbed would
        // show up as a second entry.
        pressThenBarrier(c.keys);
        EXPECT_EQ(presses, QStringList{"chord"});
        if (!c.lockToggle.isEmpty()) {
            // Pressing the lock key again turns it off; left on, it would change the modifier
            // state of the cases that follow.
            ASSERT_TRUE(xdotool({QStringLiteral("key"), c.lockToggle}));
        }
    }
}

TEST_F(X11GlobalHotkeyTest, AChordHeldByAnotherClientFailsToRegisterAndIsReleasedOnUnregister) {
    // The default chord holds a logical comma, while the other client grabs keycode 59. The two
    // collide only because the server's layout has its comma at that position.
    const HotkeyChord chord = HotkeyChord::defaultChord();
    const quint32 ctrlShift = kControl | kShift;

    struct Case {
        const char* name;
        quint32 heldVariant; // which lock variant the other client holds
    };
    const QList<Case> cases{
        {"the plain chord is held", ctrlShift},
        // Only the Num Lock variant: the variants granted before the refusal
        // must be given back, or the chord would be half ours.
        {"only its Num Lock variant is held", ctrlShift | kMod2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(other.grab(kCommaKeycode, c.heldVariant));
        const Result<std::monostate> refused = registerChord(chord, QStringLiteral("chord"));
        ASSERT_FALSE(refused.isOk());
        EXPECT_EQ(refused.error(), QString::fromLatin1(kHotkeyTakenMessage));
        // The other client lets go first, so a variant that is still refused below can only be
        // held by the facility.
        other.releaseAll();
        EXPECT_TRUE(other.canTakeAllVariants(kCommaKeycode, ctrlShift));
    }

    // Once free it registers, and then it is ours alone until released.
    ASSERT_TRUE(registerChord(chord, QStringLiteral("chord")).isOk());
    // Each of the four variants has to be refused. If one were free, another program could take
    // the chord for that lock state.
    for (quint32 variant : x11LockVariants(ctrlShift, kLock | kMod2))
        EXPECT_FALSE(other.grab(kCommaKeycode, variant)) << "variant " << variant;
    QCoro::waitFor(facility->unregisterHotkey(chord));
    EXPECT_TRUE(other.canTakeAllVariants(kCommaKeycode, ctrlShift));
}

TEST_F(X11GlobalHotkeyTest, TheSameChordBoundTwiceReachesBothAndStaysGrabbedUntilBothAreGone) {
    addBarrier();
    const HotkeyChord first = physical("keyJ", {HotkeyModifier::control, HotkeyModifier::shift});
    // The same modifiers in the opposite order: both chords come down to the same keycode and
    // bits, and so to the same grabs on the server.
    HotkeyChord second = physical("keyJ", {HotkeyModifier::shift, HotkeyModifier::control});
    const quint32 keycodeJ = keyForName(u"keyJ")->x11Keycode();
    ASSERT_TRUE(registerChord(first, QStringLiteral("first")).isOk());
    ASSERT_TRUE(registerChord(second, QStringLiteral("second")).isOk());
    pressThenBarrier(QStringLiteral("ctrl+shift+j"));
    // Both callbacks run for one press, in the order of registration.
    EXPECT_EQ(presses, (QStringList{"first", "second"}));

    presses.clear();
    QCoro::waitFor(facility->unregisterHotkey(first));
    pressThenBarrier(QStringLiteral("ctrl+shift+j"));
    EXPECT_EQ(presses, QStringList{"second"});
    // The remaining registration still needs the grabs, so removing the first one must not give
    // them back.
    EXPECT_FALSE(other.canTakeAllVariants(keycodeJ, kControl | kShift));

    QCoro::waitFor(facility->unregisterHotkey(second));
    EXPECT_TRUE(other.canTakeAllVariants(keycodeJ, kControl | kShift));
}

TEST_F(X11GlobalHotkeyTest, HoldingTheChordDownReportsOnePressAndEveryNewPressCounts) {
    addBarrier();
    ASSERT_TRUE(registerChord(HotkeyChord::defaultChord(), QStringLiteral("chord")).isOk());
    // The application's own X connection, available only when Qt runs on the xcb platform.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    struct Case {
        const char* name;
        std::function<void()> act;
        int presses;
    };
    const QList<Case> cases{
        {"held well past the auto-repeat delay",
         [] {
             ASSERT_TRUE(xdotool({"keydown", "ctrl+shift+comma", "sleep", "1.5", "keyup", "ctrl+shift+comma"}));
         },
         1},
        {"pressed twice in quick succession",
         [] {
             ASSERT_TRUE(xdotool({"key", "ctrl+shift+comma", "ctrl+shift+comma"}));
         },
         2},
        // What a capture does: it ends the keyboard grab while the chord is
        // still down, so its release goes elsewhere. A later press is new.
        {"released after the grab ended, pressed again later",
         [&] {
             ASSERT_TRUE(xdotool({"keydown", "ctrl+shift+comma"}));
             // The passive grab turns into an active keyboard grab when the key goes down. Seeing
             // the callback proves that this has happened, so there is a grab to end.
             ASSERT_TRUE(waitUntil([&] { return presses.contains(QStringLiteral("chord")); }));
             // XUngrabKeyboard ends only a grab of the client that calls it, hence the
             // application's display and not the second client's.
             XUngrabKeyboard(x11->display(), CurrentTime);
             // xdotool sends the release over another connection, so the server has to have ended
             // the grab before that process starts.
             XSync(x11->display(), False);
             ASSERT_TRUE(xdotool({"keyup", "ctrl+shift+comma", "sleep", "1", "key", "ctrl+shift+comma"}));
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presses.clear();
        c.act();
        // Shift alone matches no registered chord; it is pressed only to get to the barrier.
        pressThenBarrier(QStringLiteral("shift"));
        // Builds a list with that many copies, so 2 expects "chord" twice and nothing else.
        EXPECT_EQ(presses, QStringList(c.presses, QStringLiteral("chord")));
    }
}

TEST_F(X11GlobalHotkeyTest, DestroyingTheFacilityReleasesItsGrabs) {
    ASSERT_TRUE(registerChord(HotkeyChord::defaultChord(), QStringLiteral("chord")).isOk());
    // Shows that the chord was held to begin with; without this the last check would also pass if
    // nothing had ever been grabbed.
    EXPECT_FALSE(other.canTakeAllVariants(kCommaKeycode, kControl | kShift));
    facility.reset();
    EXPECT_TRUE(other.canTakeAllVariants(kCommaKeycode, kControl | kShift));
}

TEST_F(X11GlobalHotkeyTest, TheHotkeyServiceOpensThePaletteOnTheDefaultChord) {
    int palette = 0;
    QStringList transforms;
    // The service gets a facility of its own; the fixture's one registers nothing in this test.
    HotkeyService service(
        GlobalHotkey::forPlatform(), [&] { ++palette; }, [&](const QString& id) { transforms.append(id); });
    // No chord is given, and the press further down expects the default one to be bound.
    EXPECT_TRUE(QCoro::waitFor(service.registerHotkey(std::nullopt)));
    QCoro::waitFor(service.registerTransformHotkeys({TransformHotkey{
        QStringLiteral("case.upper"), physical("keyU", {HotkeyModifier::control, HotkeyModifier::alt}), true}}));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+comma")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+u")}));
    // The two presses raise different counters, so waiting for both also shows that neither chord
    // ended up at the other's callback.
    ASSERT_TRUE(waitUntil([&] { return palette == 1 && transforms.size() == 1; }));
    EXPECT_EQ(transforms, QStringList{"case.upper"});

    QCoro::waitFor(service.dispose());
    EXPECT_TRUE(other.canTakeAllVariants(kCommaKeycode, kControl | kShift));
}

// Does not use the fixture, so it runs without a server too.
TEST(NoGlobalHotkey, RefusesEveryChordWithAReasonSoTheApplicationRunsOn) {
    // What forPlatform() answers where the application does not run on X11.
    NoGlobalHotkey facility;
    const Result<std::monostate> outcome = awaitTask(facility.registerHotkey(HotkeyChord::defaultChord(), [] {}));
    ASSERT_FALSE(outcome.isOk());
    EXPECT_EQ(outcome.error(), QStringLiteral("global hotkeys are not available on this display"));
}

int runTests(int argc, char** argv) {
    // QApplication keeps references to argc and argv, which live until this function returns. The
    // platform plugin is chosen here, so QT_QPA_PLATFORM has to be set before the call.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandry-text"));
    QApplication::setOrganizationName(QString());
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

// The X server has to be up before the application connects to a display,
// and bringing it up needs an event loop. So this process starts Xvfb under
// a QCoreApplication and runs the tests in a child process that connects to
// it with a QApplication. Without Xvfb the child runs offscreen and the
// server tests skip.
int main(int argc, char** argv) {
    const QByteArray childMarker = "TANDRY_X11_TEST_CHILD";
    // Listing the tests needs neither a server nor a second process, so it is answered right here
    // on the offscreen platform.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || QByteArray(argv[i]) == "--gtest_list_tests";
    // Only the presence of the marker counts, not its value. It keeps the child from starting a
    // server and a child of its own.
    if (listing || qEnvironmentVariableIsSet(childMarker.constData())) {
        if (listing)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return runTests(argc, argv);
    }

    // Keeps the child away from the user's own settings. The directory is removed when main()
    // returns, which is after the child has finished.
    QTemporaryDir profile;
    QCoreApplication core(argc, argv);
    X11Session::Options desktop;
    // Grabs need no window manager; the bare server starts fastest.
    desktop.windowManager = false;
    X11Session session(desktop);

    QProcessEnvironment env = session.isRunning() ? session.environment() : QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TANDRY_TEST_PROFILE"), profile.path());
    env.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    // The xcb platform is forced only when the server is up. Otherwise the session's error text is
    // handed over and becomes the skip message.
    if (session.isRunning()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TANDRY_X11_UNAVAILABLE"), session.error());
    }

    QProcess child;
    // The child writes straight to this process's output, so its test report reaches whoever
    // started the program.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProcessEnvironment(env);
    // The program name is dropped and the other arguments are passed on, so options such as a test
    // filter take effect in the child.
    child.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!child.waitForStarted(10000))
        return 1;
    // No time limit here: a test that hangs has to be stopped from outside.
    child.waitForFinished(-1);
    // A crashed child has no usable exit code, so it is reported as 1 and cannot pass for success.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}
