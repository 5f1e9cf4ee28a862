/*
 * Drives the service that keeps a launch-at-login desktop entry in the autostart folder, and
 * checks both its answers and the file it leaves on disk. Nearly every test gives the service a
 * fresh temporary config folder, and often a callback naming the program to register, so results
 * don't depend on the machine. The service's calls are coroutines, and QCoro::waitFor runs each to
 * its end before the next check. Most tests loop over a table of cases, and the entry's text is
 * also checked through the static entryFor.
 */
#include "platform/x11/xdg_autostart_startup_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that can't be opened gives the same empty array as an empty file, so tests check
// separately that the entry exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folders are made first because QFile won't create them. The helper must return void for
// ASSERT_TRUE to compile, and a failed open leaves only this helper: the calling test carries on,
// marked as failed.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(XdgAutostart, EntryAppearsAndDisappearsUnderTheConfigFolder) {
    QTemporaryDir config;
    XdgAutostartStartupService service(config.path(),
                                       [] { return AutostartExecutable{QStringLiteral("/opt/tandry/tandry-text")}; });
    const QString path = config.path() + QStringLiteral("/autostart/tandry-text.desktop");
    EXPECT_EQ(service.entryPath(), path);
    EXPECT_TRUE(QCoro::waitFor(service.isSupported()));
    EXPECT_FALSE(QCoro::waitFor(service.isEnabled()));

    QCoro::waitFor(service.setEnabled(true));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(QCoro::waitFor(service.isEnabled()));
    // Compared byte for byte, so key order and the final newline count too. The path is quoted
    // even though it holds no space.
    EXPECT_EQ(readFile(path), QByteArrayLiteral("[Desktop Entry]\n"
                                                "Type=Application\n"
                                                "Name=Tandry Text\n"
                                                "Comment=Rewrite selected text in any application\n"
                                                "Exec=\"/opt/tandry/tandry-text\" --autostart\n"
                                                "Terminal=false\n"
                                                "X-GNOME-Autostart-enabled=true\n"));
    // Enabling again rewrites the same single entry.
    QCoro::waitFor(service.setEnabled(true));
    EXPECT_EQ(QDir(config.path() + QStringLiteral("/autostart")).entryList(QDir::Files),
              QStringList{QStringLiteral("tandry-text.desktop")});

    QCoro::waitFor(service.setEnabled(false));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QCoro::waitFor(service.isEnabled()));
    // Disabling without an entry is fine.
    QCoro::waitFor(service.setEnabled(false));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(XdgAutostart, ConfigFolderComesFromXdgConfigHomeWhenItIsAbsolute) {
    // The variable belongs to the whole process, so its value is put back after the loop and again
    // after the write below. Only EXPECT checks run in between, so a failed one can't skip that.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    struct Case {
        QByteArray variable;
        QString expectedFolder;
    };
    QTemporaryDir config;
    // An absolute path is used as it is. A relative or empty value falls back to .config in the
    // home folder, so "relative/config" must not show up in the entry path.
    const Case cases[] = {
        {config.path().toUtf8(), config.path()},
        {QByteArrayLiteral("relative/config"), QDir::homePath() + QStringLiteral("/.config")},
        {QByteArray(), QDir::homePath() + QStringLiteral("/.config")},
    };
    for (const Case& c : cases) {
        qputenv("XDG_CONFIG_HOME", c.variable);
        // Built anew for each case, after the variable is set, so no earlier value can carry over.
        XdgAutostartStartupService service;
        EXPECT_EQ(service.entryPath(), c.expectedFolder + QStringLiteral("/autostart/tandry-text.desktop"))
            << c.variable.toStdString();
    }
    qputenv("XDG_CONFIG_HOME", saved);

    // Cases above only compare paths. The one real write uses the temporary folder, which keeps
    // the user's own autostart folder untouched.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    XdgAutostartStartupService service(QString(),
                                       [] { return AutostartExecutable{QStringLiteral("/usr/bin/tandry-text")}; });
    QCoro::waitFor(service.setEnabled(true));
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_TRUE(QFile::exists(config.path() + QStringLiteral("/autostart/tandry-text.desktop")));
}

TEST(XdgAutostart, ExecLineQuotesAwkwardPaths) {
    struct Case {
        QString path;
        QString execLine;
    };
    const Case cases[] = {
        {QStringLiteral("/home/ann/My Apps/tandry-text"),
         QStringLiteral("Exec=\"/home/ann/My Apps/tandry-text\" --autostart")},
        {QStringLiteral("/opt/$HOME/100%/tandry-text"),
         QStringLiteral("Exec=\"/opt/\\\\$HOME/100%%/tandry-text\" --autostart")},
        {QStringLiteral("/opt/a\"b`c\\d/tandry-text"),
         QStringLiteral("Exec=\"/opt/a\\\\\"b\\\\`c\\\\\\\\d/tandry-text\" --autostart")},
    };
    for (const Case& c : cases) {
        const std::optional<QString> entry = XdgAutostartStartupService::entryFor(c.path);
        ASSERT_TRUE(entry.has_value());
        EXPECT_TRUE(entry->split(QLatin1Char('\n')).contains(c.execLine)) << entry->toStdString();
    }
    // A line break would cut the Exec line in two, so no entry is made for such a path.
    EXPECT_FALSE(XdgAutostartStartupService::entryFor(QStringLiteral("/opt/a\nb/tandry-text")).has_value());
}

TEST(XdgAutostart, EntrySwitchedOffByTheDesktopReadsAsDisabled) {
    struct Case {
        QByteArray content;
        bool enabled;
    };
    // An entry counts as enabled unless its [Desktop Entry] group says otherwise, so even an empty
    // file reads as enabled. Hidden=true under [Desktop Action x] belongs to another group and
    // changes nothing.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/x --autostart\n", true},
        {"[Desktop Entry]\nExec=/x --autostart\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/x --autostart\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=/x --autostart\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=/x\n[Desktop Action x]\nHidden=true\n", true},
        {"", true},
    };
    for (const Case& c : cases) {
        QTemporaryDir config;
        XdgAutostartStartupService service(config.path());
        writeFile(service.entryPath(), c.content);
        EXPECT_EQ(QCoro::waitFor(service.isEnabled()), c.enabled) << c.content.toStdString();
    }
}

TEST(XdgAutostart, UnwritableFolderIsLoggedAndReadsAsDisabled) {
    QTemporaryDir config;
    // A file where the autostart folder should be makes the write fail.
    writeFile(config.path() + QStringLiteral("/autostart"), "not a folder");
    XdgAutostartStartupService service(config.path(),
                                       [] { return AutostartExecutable{QStringLiteral("/usr/bin/tandry-text")}; });
    // A message handler is a plain function pointer, so its lambda can't capture and needs a
    // static list. The list outlives one run of the test, hence the clear.
    static QStringList log;
    log.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { log << message; });
    QCoro::waitFor(service.setEnabled(true));
    qInstallMessageHandler(previous);
    // Must be an ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("[Tandry Text] writing launch-at-login entry failed: ")))
        << log.first().toStdString();
    EXPECT_FALSE(QCoro::waitFor(service.isEnabled()));
}

TEST(XdgAutostart, InstalledProgramRepointsAnEntryThatStartsAnotherCopy) {
    const QByteArray buildFolderEntry = "[Desktop Entry]\nType=Application\n"
                                        "Exec=\"/home/ann/src/tandry/build/src/tandry-text\" --autostart\n";
    const QByteArray installedEntry =
        XdgAutostartStartupService::entryFor(QStringLiteral("/usr/bin/tandry-text"))->toUtf8();
    struct Case {
        const char* what;
        std::optional<QByteArray> before; // none: no entry
        bool installed;
        std::optional<QByteArray> after;
    };
    // A rewrite needs all three: the running copy is installed, the entry is enabled, and it
    // starts another program. The extra Hidden and X-Extra lines would vanish in a rewrite, so
    // finding them afterwards shows that the file was left alone.
    const Case cases[] = {
        {"installed, entry starts a build folder's copy", buildFolderEntry, true, installedEntry},
        {"build folder's copy leaves the entry alone", buildFolderEntry, false, buildFolderEntry},
        {"switched off by the desktop stays as it is", buildFolderEntry + "Hidden=true\n", true,
         buildFolderEntry + "Hidden=true\n"},
        {"an entry that already starts it is not rewritten", installedEntry + "X-Extra=kept\n", true,
         installedEntry + "X-Extra=kept\n"},
        {"no entry: none is created", std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        QTemporaryDir config;
        const bool installed = c.installed;
        XdgAutostartStartupService service(config.path(), [installed] {
            // The path is the same in each case, so only the installed flag separates the first
            // two.
            return AutostartExecutable{QStringLiteral("/usr/bin/tandry-text"), installed};
        });
        if (c.before)
            writeFile(service.entryPath(), *c.before);
        QCoro::waitFor(service.keepEntryCurrent());
        EXPECT_EQ(QFile::exists(service.entryPath()), c.after.has_value()) << c.what;
        if (c.after)
            EXPECT_EQ(readFile(service.entryPath()), *c.after) << c.what;
    }
}
