/*
 * Runs the program at TANDRY_CLI_PATH in an X session and works it from outside. SetUp() brings up
 * the session, the editor and the model server and fills m_prefs; a test may change m_prefs until
 * startApp() writes them out and launches the program. Input goes in through xdotool and xclip;
 * results are read back from the log, the window list, the saved document, the clipboard and the
 * history database. TearDown() ends the program before the session.
 */
#include "support/gui/app_end_to_end.h"

#include "ai/ai_provider.h"
#include "ai/model_config.h"
#include "desktop/app_action_collection.h"
#include "desktop/tray_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace std::chrono_literals;

void AppEndToEnd::SetUp() {
    X11Session::Options options;
    options.windowManager = true;
    options.trayHost = true;
    options.foreignApp = {QStringLiteral("mousepad"), document()};
    // Checked before anything starts, so a machine without the tools skips the test rather than
    // failing it.
    const QStringList missing = X11Session::missingTools(options);
    if (!missing.isEmpty())
        GTEST_SKIP() << "missing tools: " << missing.join(u' ').toStdString();
    ASSERT_TRUE(m_profile.isValid());
    // The document has to exist before the session, which is given the editor's command line with
    // this path.
    writeFile(document(), kDocumentText);
    m_session = std::make_unique<X11Session>(options);
    ASSERT_TRUE(m_session->isRunning()) << m_session->error().toStdString();
    ASSERT_TRUE(m_server.listen());
    m_prefs = {{"palette_window_position", "center"},
               {"has_completed_onboarding", true},
               {"launch_at_login_prompt_dismissed", true},
               {"auto_update_check_enabled", false}};
}

void AppEndToEnd::TearDown() {
    // The program is a client of the session's display, so it goes first. Both steps also cope
    // with a SetUp() that skipped or failed early: TearDown() still runs then, and the pointers
    // may be null.
    stopApp();
    m_session.reset();
}

void AppEndToEnd::writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling function goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Call before startApp(), which writes m_prefs to disk. The three tiers name the same model, so
// the config gives local-model whichever of them is looked up.
void AppEndToEnd::useLocalModelServer() {
    ProviderConfig config({{ModelTier::light, QStringLiteral("local-model")},
                           {ModelTier::standard, QStringLiteral("local-model")},
                           {ModelTier::advanced, QStringLiteral("local-model")}});
    config = config.withBaseUrlValue(m_server.baseUrl().toString());
    const ModelConfig model(AiProvider::ollama, {{AiProvider::ollama, config}});
    m_prefs["ai_model_config"] = model.toJson().dump();
}

// One chunk of Ollama's streamed chat answer, which is one JSON object per line. Two pieces and an
// end take three calls, the last with done true; that one also carries the stop reason and the
// token counts.
QByteArray AppEndToEnd::ollamaLine(const QString& piece, bool done) {
    json line = {{"model", "local-model"},
                 {"message", {{"role", "assistant"}, {"content", piece.toStdString()}}},
                 {"done", done}};
    if (done) {
        line["done_reason"] = "stop";
        line["prompt_eval_count"] = 12;
        line["eval_count"] = 8;
    }
    return QByteArray::fromStdString(line.dump()) + "\n";
}

// Built on the session's environment so the program reaches that display. The two XDG folders lie
// in the test's profile, which keeps the user's own settings and data out of the run;
// historyRows() relies on the data folder set here.
QProcessEnvironment AppEndToEnd::appEnvironment() const {
    QProcessEnvironment env = m_session->environment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_profile.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tandry.*=true"));
    return env;
}

void AppEndToEnd::startApp(const QStringList& arguments) {
    writeFile(preferencesPath(), QByteArray::fromStdString(m_prefs.dump()));
    // Emptied so that a line left by an earlier run cannot satisfy the wait for this one's start.
    m_log.clear();
    m_app = std::make_unique<QProcess>();
    m_app->setProcessEnvironment(appEnvironment());
    // Both output streams land in m_log, where the start check and waitForLog() search.
    m_app->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(m_app.get(), &QProcess::readyRead, [this] { m_log += m_app->readAll(); });
    m_app->start(QStringLiteral(TANDRY_CLI_PATH), arguments);
    ASSERT_TRUE(m_app->waitForStarted(10000));
    ASSERT_TRUE(X11Session::waitUntil([&] { return m_log.contains("started in"); }, 15s)) << m_log.toStdString();
    QTest::qWait(500); // the hotkeys are grabbed right after start
}

// Asks the program to end and gives it five seconds, then kills it and waits up to five more. With
// no program running it just drops m_app.
void AppEndToEnd::stopApp() {
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->terminate();
        if (!m_app->waitForFinished(5000)) {
            m_app->kill();
            m_app->waitForFinished(5000);
        }
    }
    m_app.reset();
}

// A failing command is reported through EXPECT_TRUE, so the test goes on and the caller gets
// whatever was printed.
QString AppEndToEnd::run(const QString& program, const QStringList& args, const QByteArray& input) {
    const X11Session::Output output = m_session->run(program, args, input);
    EXPECT_TRUE(output.ok()) << program.toStdString() << " " << args.join(u' ').toStdString() << ": "
                             << output.err.toStdString();
    return QString::fromUtf8(output.out);
}

// The names are pressed one after another in one xdotool call; a chord is a single name such as
// ctrl+s.
void AppEndToEnd::keys(const QStringList& names) {
    run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + names);
}

void AppEndToEnd::type(const QString& text) {
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

// Counts in the whole log since startApp(), so a line that is already there counts too. To wait
// for a second showing, pass 2 for occurrences.
bool AppEndToEnd::waitForLog(const QByteArray& line, std::chrono::milliseconds timeout, int occurrences) {
    return X11Session::waitUntil([&] { return m_log.count(line) >= occurrences; }, timeout);
}

QList<AppEndToEnd::WindowGeometry> AppEndToEnd::ourWindows() {
    QList<WindowGeometry> windows;
    // Uses the session directly instead of run(), so a search that fails gives an empty list and
    // no test failure; pickTrayItem() polls this through trayIcon().
    const X11Session::Output found =
        m_session->run(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("^tandry-text$")});
    for (const QString& id : QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts)) {
        const QString info =
            QString::fromUtf8(m_session->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out);
        // Picks the number after a label in xwininfo's text: "Width: 800" gives 800, and the
        // optional minus covers windows left of or above the screen. With no match the capture is
        // empty and toInt() gives 0, as for a window that closed after the search.
        const auto number = [&](const char* label) {
            const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        windows.append(
            {id,
             QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")),
             info.contains(QStringLiteral("IsViewable"))});
    }
    return windows;
}

// The first match in xdotool's order wins; the id is empty if no viewable window is wide enough.
QString AppEndToEnd::mainWindow(int minimumWidth) {
    for (const WindowGeometry& window : ourWindows())
        if (window.viewable && window.rect.width() >= minimumWidth)
            return window.id;
    return {};
}

std::optional<AppEndToEnd::WindowGeometry> AppEndToEnd::trayIcon() {
    // The icon is told apart by size: 5 to 63 pixels wide and under 64 high. A 24 by 24 window
    // counts, a 1 by 1 one does not.
    for (const WindowGeometry& window : ourWindows())
        if (window.viewable && window.rect.width() < 64 && window.rect.height() < 64 && window.rect.width() > 4)
            return window;
    return std::nullopt;
}

void AppEndToEnd::pickTrayItem(const QString& key) {
    // The menu is built here to count the Down presses, so it must list the same items as the
    // running program's. Separators take no press: for item, separator, item, the last one needs
    // 2. key has to be one of the items, or the count runs on to the end.
    AppActionCollection actions(AppActionCollection::Options{true, true, false});
    int presses = 0;
    for (const TrayMenuItem& item : TrayService(actions).menuItems()) {
        if (item.kind == TrayMenuItem::Kind::separator)
            continue;
        ++presses;
        if (item.key == key)
            break;
    }
    ASSERT_TRUE(X11Session::waitUntil([&] { return trayIcon().has_value(); }, 15s)) << "no tray icon";
    const QPoint centre = trayIcon()->rect.center();
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                    QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("3")});
    // Gives the menu time to open before the keys are sent.
    QTest::qWait(400);
    QStringList keys = {QStringLiteral("key")};
    for (int i = 0; i < presses; ++i)
        keys << QStringLiteral("Down");
    keys << QStringLiteral("Return");
    run(QStringLiteral("xdotool"), keys);
}

// point counts from the window's upper left corner, not the screen's.
void AppEndToEnd::clickAt(const QString& window, const QPoint& point) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(point.x()),
         QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

QByteArray AppEndToEnd::editorText() {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_session->foreignAppWindow()});
    // Taken before the save so that a quick one is not missed. If the time does not change within
    // 3 s, the file is read as it stands.
    const QDateTime before = QFileInfo(document()).lastModified();
    keys({QStringLiteral("ctrl+s")});
    // A new QFileInfo on each pass, because one object keeps the file details it has read.
    X11Session::waitUntil([&] { return QFileInfo(document()).lastModified() != before; }, 3s);
    QFile file(document());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString AppEndToEnd::clipboardText() {
    return run(QStringLiteral("xclip"),
               {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
}

void AppEndToEnd::setClipboardText(const QByteArray& text) {
    run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")},
        text);
}

// where goes into the SQL as written, so it must be a valid condition; 1 = 1 counts all rows.
int AppEndToEnd::historyRows(const QString& where) {
    const QString path = m_profile.filePath(QStringLiteral("data/tandry-text/tandry_text.db"));
    if (!QFile::exists(path))
        return 0; // made on the first write
    // Stays -1 if the database cannot be opened or the query fails, which keeps that apart from 0
    // rows.
    int count = -1;
    {
        // The inner block destroys db and query before removeDatabase(), because Qt requires that
        // a connection is no longer in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM transform_history WHERE ") + where) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("e2e"));
    return count;
}

void AppEndToEnd::screenshot(const QString& window, const QString& name) {
    // Stops here on the empty id that mainWindow() gives when it finds nothing.
    ASSERT_FALSE(window.isEmpty()) << "no window to photograph for " << name.toStdString();
    QTest::qWait(250); // let the frame and any fade settle
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    run(QStringLiteral("import"),
        {QStringLiteral("-window"), window, folder + QStringLiteral("/") + name + QStringLiteral(".png")});
}
