#include "platform/x11/x11_window_hints.h"

#include "desktop/screen_info.h"
#include "desktop/window_service.h"
#include "support/x11_session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Set in the child process when the parent could not bring a desktop up.
QString unavailableReason() {
    return qEnvironmentVariable("TANDRY_X11_UNAVAILABLE");
}

// Runs an X client tool (xprop, xwininfo) against the test's display.
QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// What the window manager and the X server say about one window.
struct WindowFacts {
    QStringList states; // _NET_WM_STATE atoms
    QList<int> frame;   // _NET_FRAME_EXTENTS: left, right, top, bottom
    QString windowType; // first _NET_WM_WINDOW_TYPE atom
    QRect geometry;     // client area in root coordinates
    bool viewable = false;
};

// The native window of the widget as it is now: changing the window type
// replaces the X window, and QWidget::winId() may still answer the old one.
QString idOf(const QWidget& window) {
    return window.windowHandle() ? QString::number(window.windowHandle()->winId()) : QString();
}

WindowFacts readFacts(const QWidget& window) {
    WindowFacts facts;
    const QByteArray props =
        runTool("xprop", {"-id", idOf(window), "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "_NET_WM_WINDOW_TYPE"});
    for (const QString& line : QString::fromUtf8(props).split('\n')) {
        const QString value = line.section(QStringLiteral(" = "), 1).trimmed();
        if (line.startsWith("_NET_WM_STATE(ATOM)")) {
            for (const QString& atom : value.split(',', Qt::SkipEmptyParts))
                facts.states << atom.trimmed();
        } else if (line.startsWith("_NET_FRAME_EXTENTS(CARDINAL)")) {
            for (const QString& number : value.split(',', Qt::SkipEmptyParts))
                facts.frame << number.trimmed().toInt();
        } else if (line.startsWith("_NET_WM_WINDOW_TYPE(ATOM)")) {
            facts.windowType = value.section(',', 0, 0).trimmed();
        }
    }
    const QString info = QString::fromUtf8(runTool("xwininfo", {"-id", idOf(window)}));
    auto number = [&](const char* label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    facts.geometry =
        QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
    facts.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    return facts;
}

// The window manager applies states and frames after it has processed the
// map, so the checks wait for the expected picture (or report the last one).
WindowFacts waitForFacts(const QWidget& window, const std::function<bool(const WindowFacts&)>& wanted) {
    WindowFacts facts;
    (void)QTest::qWaitFor(
        [&] {
            facts = readFacts(window);
            return wanted(facts);
        },
        10000);
    return facts;
}

// Managed windows from bottom to top, as the window manager stacks them.
QList<quint64> stackingOrder() {
    const QString text = QString::fromUtf8(runTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}));
    QList<quint64> ids;
    for (const QString& id : text.section('#', 1).split(',', Qt::SkipEmptyParts))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// Whether the window manager keeps `upper` above `lower`.
bool stacksAbove(const QWidget& upper, const QWidget& lower) {
    const QList<quint64> order = stackingOrder();
    const qsizetype up = order.indexOf(upper.windowHandle()->winId());
    const qsizetype low = order.indexOf(lower.windowHandle()->winId());
    return up >= 0 && low >= 0 && up > low;
}

// Shows an ordinary window and makes it the active one, which would raise it
// over every window that is not kept above.
void showActiveNormalWindow(QWidget& other) {
    other.resize(400, 300);
    other.show();
    other.activateWindow();
    (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 5000);
}

bool isPaletteLike(const WindowFacts& f) {
    return f.viewable && f.states.contains("_NET_WM_STATE_SKIP_TASKBAR") && f.states.contains("_NET_WM_STATE_ABOVE") &&
           f.frame == QList<int>{0, 0, 0, 0};
}

bool isNormalWindow(const WindowFacts& f) {
    return f.viewable && !f.states.contains("_NET_WM_STATE_SKIP_TASKBAR") &&
           !f.states.contains("_NET_WM_STATE_ABOVE") && f.frame.size() == 4 && f.frame.at(2) > 0;
}

std::string describe(const WindowFacts& f) {
    QStringList frame;
    for (int n : f.frame)
        frame << QString::number(n);
    return QStringLiteral("states=[%1] frame=[%2] type=%3 geometry=%4,%5 %6x%7 viewable=%8")
        .arg(f.states.join(','), frame.join(','), f.windowType)
        .arg(f.geometry.x())
        .arg(f.geometry.y())
        .arg(f.geometry.width())
        .arg(f.geometry.height())
        .arg(f.viewable)
        .toStdString();
}

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!unavailableReason().isEmpty())
            GTEST_SKIP() << "no X11 desktop: " << unavailableReason().toStdString();
        hints = WindowHints::forPlatform();
        service = std::make_unique<WindowService>(window, screens, *hints);
    }

    QWidget window;
    QtScreenInfo screens;
    std::unique_ptr<WindowHints> hints;
    std::unique_ptr<WindowService> service;
};

TEST_F(X11WindowTest, ThePlatformBackendIsTheX11One) {
    EXPECT_NE(dynamic_cast<X11WindowHints*>(hints.get()), nullptr);
}

TEST_F(X11WindowTest, PaletteIsUndecoratedAboveOthersAndOutOfTheTaskbar) {
    service->showPalette(PalettePosition::topLeft, {550, 450});

    const WindowFacts facts = waitForFacts(window, isPaletteLike);
    EXPECT_TRUE(isPaletteLike(facts)) << describe(facts);
    EXPECT_EQ(facts.windowType, QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")) << describe(facts);
    // The work area of the 1920x1080 screen is the whole screen (no panel).
    EXPECT_EQ(facts.geometry, QRect(24, 24, 550, 450)) << describe(facts);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000));

    // Another window activated later still goes below the palette.
    QWidget other;
    showActiveNormalWindow(other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stacksAbove(window, other); }, 5000));
}

TEST_F(X11WindowTest, FullWindowIsANormalTitledWindowAgain) {
    service->showPalette(PalettePosition::bottomRight, {550, 450});
    ASSERT_TRUE(isPaletteLike(waitForFacts(window, isPaletteLike)));

    service->showFullWindow();

    const WindowFacts facts = waitForFacts(window, isNormalWindow);
    EXPECT_TRUE(isNormalWindow(facts)) << describe(facts);
    EXPECT_EQ(facts.windowType, QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")) << describe(facts);
    // Centred by its client area on the 1920x1080 screen.
    EXPECT_EQ(facts.geometry, QRect(460, 190, 1000, 700)) << describe(facts);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000));

    // No longer kept above: a window activated later covers it.
    QWidget other;
    showActiveNormalWindow(other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stacksAbove(other, window); }, 5000));
}

TEST_F(X11WindowTest, SwitchingBackAndForthKeepsEachShapesHints) {
    // Quick hide/show cycles are where a window manager's bookkeeping of the
    // withdrawn window can drop states.
    for (int round = 0; round < 3; ++round) {
        service->showPalette(PalettePosition::center, {600, 400});
        const WindowFacts palette = waitForFacts(window, isPaletteLike);
        EXPECT_TRUE(isPaletteLike(palette)) << "round " << round << ": " << describe(palette);
        EXPECT_EQ(palette.geometry, QRect(660, 340, 600, 400)) << describe(palette);

        service->showFullWindow();
        const WindowFacts full = waitForFacts(window, isNormalWindow);
        EXPECT_TRUE(isNormalWindow(full)) << "round " << round << ": " << describe(full);
    }
}

TEST_F(X11WindowTest, HintsOnAHiddenWindowEditOnlyTheirOwnStates) {
    QWidget plain;
    plain.winId();
    QWindow& handle = *plain.windowHandle();

    hints->setKeepAbove(handle, true);
    hints->setSkipTaskbar(handle, true);
    WindowFacts facts = readFacts(plain);
    EXPECT_EQ(facts.states,
              (QStringList{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));

    hints->setKeepAbove(handle, false);
    facts = readFacts(plain);
    EXPECT_EQ(facts.states, (QStringList{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));

    // Asking twice adds nothing twice.
    hints->setSkipTaskbar(handle, true);
    EXPECT_EQ(readFacts(plain).states, (QStringList{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}));

    hints->setSkipTaskbar(handle, false);
    EXPECT_TRUE(readFacts(plain).states.isEmpty());
}

TEST_F(X11WindowTest, HintsOnAShownWindowGoThroughTheWindowManager) {
    QWidget plain;
    plain.resize(300, 200);
    plain.show();
    ASSERT_TRUE(isNormalWindow(waitForFacts(plain, isNormalWindow)));
    QWindow& handle = *plain.windowHandle();

    hints->setSkipTaskbar(handle, true);
    hints->setKeepAbove(handle, true);
    WindowFacts facts = waitForFacts(plain, [](const WindowFacts& f) {
        return f.states.contains("_NET_WM_STATE_SKIP_TASKBAR") && f.states.contains("_NET_WM_STATE_ABOVE");
    });
    EXPECT_TRUE(facts.states.contains("_NET_WM_STATE_SKIP_TASKBAR")) << describe(facts);
    EXPECT_TRUE(facts.states.contains("_NET_WM_STATE_ABOVE")) << describe(facts);
    // The window manager itself took the request, not just the property.
    QWidget other;
    showActiveNormalWindow(other);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stacksAbove(plain, other); }, 5000));

    hints->setSkipTaskbar(handle, false);
    hints->setKeepAbove(handle, false);
    facts = waitForFacts(plain, isNormalWindow);
    EXPECT_TRUE(isNormalWindow(facts)) << describe(facts);
    plain.hide();
}

} // namespace

namespace {

int runTests(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandry-text"));
    QApplication::setOrganizationName(QString());
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace

// The window manager must be running before the application connects to the
// display, and the desktop helper needs an event loop to come up. So this
// process brings the desktop up under a QCoreApplication and runs the tests
// in a child process that connects to it with a QApplication.
int main(int argc, char** argv) {
    const QByteArray childMarker = "TANDRY_X11_TEST_CHILD";
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || QByteArray(argv[i]) == "--gtest_list_tests";
    if (listing || qEnvironmentVariableIsSet(childMarker.constData())) {
        if (listing)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return runTests(argc, argv);
    }

    QTemporaryDir profile;
    QCoreApplication core(argc, argv);
    X11Session::Options desktop;
    desktop.windowManager = true;
    // A window manager now and then fails to come up on a loaded machine;
    // one more try keeps that from turning into a skipped run.
    auto started = std::make_unique<X11Session>(desktop);
    if (!started->isRunning() && X11Session::missingTools(desktop).isEmpty()) {
        started.reset();
        started = std::make_unique<X11Session>(desktop);
    }
    const X11Session& session = *started;

    QProcessEnvironment env = session.isRunning() ? session.environment() : QProcessEnvironment::systemEnvironment();
    // Keep the tests' own throw-away profile rather than the desktop's.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("TANDRY_TEST_PROFILE"), profile.path());
    env.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    if (!session.isRunning()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TANDRY_X11_UNAVAILABLE"), session.error());
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!child.waitForStarted(10000))
        return 1;
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}
