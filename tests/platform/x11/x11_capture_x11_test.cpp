// Capture and paste-back against a real foreign editor (mousepad) on a private
// X server, through the real X11 backends: XTest keystrokes, the XFixes
// clipboard counter and _NET_ACTIVE_WINDOW reactivation.

#include "desktop/clipboard_manager.h"
#include "support/x11_session.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

X11Session* g_session = nullptr;
const QByteArray kDocument = "first line\nsecond line";

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage testImage() {
    QImage image(16, 8, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 16, y * 32, 200, 255));
    return image;
}

// The image the clipboard offers as image/png, read by another X client.
QImage clipboardImage(const X11Session& session) {
    const auto out =
        session.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
    return out.ok() ? QImage::fromData(out.out, "PNG").convertToFormat(QImage::Format_ARGB32) : QImage();
}

QString clipboardTextOutside(const X11Session& session) {
    const auto out = session.run(QStringLiteral("xclip"),
                                 {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    return out.ok() ? QString::fromUtf8(out.out) : QString();
}

QString activeWindow(const X11Session& session) {
    return QString::fromLatin1(
        session.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).out.trimmed());
}

bool xdotool(const X11Session& session, const QStringList& arguments) {
    return session.run(QStringLiteral("xdotool"), arguments).ok();
}

} // namespace

TEST(X11Capture, SelectionOfAForeignEditorIsCapturedAndReplacedKeepingTheClipboardImage) {
    if (!g_session || !g_session->isRunning())
        GTEST_SKIP() << "no private X session: " << (g_session ? g_session->error().toStdString() : "none");
    const X11Session& session = *g_session;
    const QString editor = session.foreignAppWindow();
    ASSERT_FALSE(editor.isEmpty());

    // The user had copied an image; it must survive both the capture and the paste.
    QTemporaryDir work;
    const QString pngPath = work.path() + QStringLiteral("/copied.png");
    const QImage image = testImage();
    {
        QFile file(pngPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(image));
    }
    ASSERT_TRUE(session
                    .run(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                          QStringLiteral("image/png"), QStringLiteral("-i"), pngPath})
                    .ok());
    // xclip takes the selection from its background process, a moment later.
    ASSERT_TRUE(X11Session::waitUntil([&] { return clipboardImage(session) == image; }, 5s));

    // Select the first line in the editor, as the user would.
    ASSERT_TRUE(xdotool(session, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), editor}));
    ASSERT_TRUE(X11Session::waitUntil([&] { return activeWindow(session) == editor; }, 10s));
    ASSERT_TRUE(xdotool(session, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                  QStringLiteral("ctrl+Home"), QStringLiteral("shift+End")}));

    // The user's fingers are still on the hotkey's modifiers when the capture
    // starts; Ctrl+Shift+Alt+C would copy nothing.
    ASSERT_TRUE(xdotool(session, {QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("alt")}));

    ClipboardManager manager;
    const QString captured = QCoro::waitFor(manager.captureSelectedText());
    EXPECT_EQ(captured.toStdString(), "first line");
    EXPECT_EQ(manager.sourceWindow(), std::optional<KeystrokeTarget::WindowId>(editor.toULongLong()));
    EXPECT_EQ(clipboardImage(session), image) << "the image is back after the capture";

    // The palette takes the focus between capture and paste, and here keeps
    // it: the paste must bring the editor back itself.
    QWidget palette;
    palette.setWindowTitle(QStringLiteral("palette stand-in"));
    palette.resize(300, 100);
    palette.show();
    palette.activateWindow();
    const QString paletteId = QString::number(palette.winId());
    ASSERT_TRUE(X11Session::waitUntil([&] { return activeWindow(session) == paletteId; }, 10s));

    const auto outcome = QCoro::waitFor(manager.pasteBack(QStringLiteral("FIRST LINE")));
    EXPECT_EQ(outcome, ClipboardManager::PasteOutcome::pasted);
    EXPECT_EQ(activeWindow(session).toStdString(), editor.toStdString());
    EXPECT_EQ(clipboardImage(session), image) << "the image is back after the paste";

    // Read the editor's whole text through its own copy.
    ASSERT_TRUE(xdotool(session, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a"),
                                  QStringLiteral("ctrl+c")}));
    QString editorText;
    X11Session::waitUntil(
        [&] {
            editorText = clipboardTextOutside(session);
            return editorText.startsWith(QStringLiteral("FIRST LINE"));
        },
        10s);
    EXPECT_EQ(editorText.toStdString(), "FIRST LINE\nsecond line");
}

// The X server must exist before the QApplication connects, so this test
// brings its own entry point instead of the shared one.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }

    QTemporaryDir profile;
    qputenv("XDG_CONFIG_HOME", (profile.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (profile.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (profile.path() + "/cache").toUtf8());
    qputenv("TANDRY_TEST_PROFILE", profile.path().toUtf8());
    const QString documentPath = profile.path() + "/document.txt";
    {
        QFile document(documentPath);
        if (document.open(QIODevice::WriteOnly))
            document.write(kDocument);
    }

    X11Session::Options options;
    options.windowManager = true;
    options.foreignApp = {QStringLiteral("mousepad"), documentPath};
    // Declared before the application so that it outlives the connection to
    // its display.
    X11Session session(options);
    if (session.isRunning())
        session.exportToProcess();
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandry-text"));
    QApplication::setQuitOnLastWindowClosed(false);
    g_session = &session;
    const int result = RUN_ALL_TESTS();
    g_session = nullptr;
    return result;
}
