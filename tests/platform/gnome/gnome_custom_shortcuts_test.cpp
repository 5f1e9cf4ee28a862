// GNOME's custom shortcuts written through the real gsettings program and the
// real media-keys schema (gnome-settings-daemon-common), with the keyfile
// settings backend in a private config folder so no real setting is touched.

#include "support/await_task.h"

#include "platform/gnome/gnome_custom_shortcuts.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSchema = QString::fromLatin1(GnomeCustomShortcuts::kSchema);
const QString kOurs = QString::fromLatin1(GnomeCustomShortcuts::kOurPath);
const QString kUsers = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/");

// A list of paths as gsettings prints it.
QString printed(const QStringList& paths) {
    // Meant for lists with at least one path: an empty one would come out as [''], while gsettings
    // prints @as []. Nothing is escaped, so the paths must hold no quotes.
    return QStringLiteral("['") + paths.join(QStringLiteral("', '")) + QStringLiteral("']");
}

// The entry schema has no fixed path of its own, so gsettings needs it as "schema:path" to know
// which entry is meant.
QString entrySchema(const QString& path) {
    return QString::fromLatin1(GnomeCustomShortcuts::kEntrySchema) + u':' + path;
}

// Keeps an environment variable at a value for the test's lifetime.
class ScopedEnvironment {
public:
    // The old state is read in the initialiser list, before the new value is set. m_had keeps a
    // variable that was unset apart from one that was empty, so the destructor removes the first
    // and restores the second.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is stored, not the text, so the name must outlive the object, as a literal does.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// GoogleTest builds a new fixture for each test, so each starts with its own empty config folder.
// The members are constructed before SetUp runs, so even the first gsettings call there already
// sees the private settings.
class GnomeCustomShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            GTEST_SKIP() << "gsettings is not installed";
        // A missing schema makes gsettings fail, which the helper answers with empty text.
        // Skipping in SetUp also keeps the test body from running.
        if (gsettings({QStringLiteral("list-keys"), kSchema}).isEmpty())
            GTEST_SKIP() << "the media-keys schema is not installed (gnome-settings-daemon-common)";
    }

    // Runs the real gsettings (blocking is fine in a test) and answers its
    // output without the final newline; empty when it failed.
    static QString gsettings(const QStringList& arguments) {
        // No environment is set on the process, so it inherits the variables the fixture has
        // changed. That is what keeps the call away from the real settings.
        QProcess process;
        process.start(QStringLiteral("gsettings"), arguments);
        // The limit is 30 seconds. The wait also returns false when the program could not be
        // started.
        if (!process.waitForFinished(30'000) || process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // The value is GVariant text, so a string needs its own quotes inside, as in "'Terminal'". A
    // failed ASSERT leaves only this function: the failure is recorded, but the calling test goes
    // on.
    static void set(const QString& schema, const QString& key, const QString& value) {
        QProcess process;
        process.start(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
        ASSERT_TRUE(process.waitForFinished(30'000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    static QString list() { return gsettings({QStringLiteral("get"), kSchema, QStringLiteral("custom-keybindings")}); }
    static QString key(const QString& path, const char* name) {
        return gsettings({QStringLiteral("get"), entrySchema(path), QString::fromLatin1(name)});
    }

    // The user's own entry, made the way GNOME Settings makes one.
    void addUsersEntry() {
        set(entrySchema(kUsers), QStringLiteral("name"), QStringLiteral("'Terminal'"));
        set(entrySchema(kUsers), QStringLiteral("command"), QStringLiteral("'gnome-terminal'"));
        set(entrySchema(kUsers), QStringLiteral("binding"), QStringLiteral("'<Super>t'"));
        set(kSchema, QStringLiteral("custom-keybindings"), printed({kUsers}));
    }
    void expectUsersEntryIntact() {
        EXPECT_EQ(key(kUsers, "name"), QStringLiteral("'Terminal'"));
        EXPECT_EQ(key(kUsers, "command"), QStringLiteral("'gnome-terminal'"));
        EXPECT_EQ(key(kUsers, "binding"), QStringLiteral("'<Super>t'"));
    }

    // With its default binding this is the shortcut most tests add; another binding gives the same
    // entry with a changed key.
    static DesktopShortcut palette(const QString& binding = QStringLiteral("<Control><Shift>comma")) {
        return {QStringLiteral("Tandry Text palette"), QStringLiteral("tandry-text palette"), binding};
    }

    // The order of these members matters. The folder must exist before m_configHome takes its
    // path, and both variables must be set before the store is made. Destruction runs the other
    // way, so the variables are restored before the folder is deleted.
    QTemporaryDir m_config;
    ScopedEnvironment m_backend{"GSETTINGS_BACKEND", "keyfile"};
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", m_config.path().toUtf8()};
    GnomeCustomShortcuts m_store;
};

TEST_F(GnomeCustomShortcutsTest, AvailableWhereTheSchemaIsInstalledOnly) {
    EXPECT_TRUE(awaitTask(m_store.available()));

    // A system without GNOME's schemas: only the given (empty) data folder is searched.
    QTemporaryDir noSchemas;
    // Both the shared and the per-user data folders are redirected, since schemas may be found
    // through either.
    const ScopedEnvironment dataDirs("XDG_DATA_DIRS", noSchemas.path().toUtf8());
    const ScopedEnvironment dataHome("XDG_DATA_HOME", noSchemas.path().toUtf8());
    // The same store said yes a moment ago, so the answer must come from a new check each time.
    EXPECT_FALSE(awaitTask(m_store.available()));
    // Adding without the schema must come back as an error and not pass for a saved shortcut.
    const Result<std::monostate> added = awaitTask(m_store.add(palette()));
    ASSERT_FALSE(added);
    // The message names the call and carries what gsettings said ("No schemas installed").
    EXPECT_TRUE(added.error().startsWith(QStringLiteral("gsettings set failed (exit code 1): ")))
        << added.error().toStdString();
    EXPECT_TRUE(added.error().contains(QStringLiteral("schema"))) << added.error().toStdString();
}

TEST_F(GnomeCustomShortcutsTest, WithoutTheGsettingsProgramNothingIsAvailableAndWritesSaySo) {
    // The path lies in the private folder, where no such file is ever made, so starting the
    // program must fail.
    GnomeCustomShortcuts missing(m_config.filePath(QStringLiteral("no-such-gsettings")));
    EXPECT_FALSE(awaitTask(missing.available()));
    const Result<std::monostate> added = awaitTask(missing.add(palette()));
    ASSERT_FALSE(added);
    EXPECT_TRUE(added.error().startsWith(QStringLiteral("Could not run"))) << added.error().toStdString();
    // A failed lookup is an error result. It differs from a successful one holding std::nullopt,
    // which means there is no entry of ours.
    EXPECT_FALSE(awaitTask(missing.findOurs()));
}

TEST_F(GnomeCustomShortcutsTest, AddKeepsTheUsersEntryAndAppendsOurs) {
    addUsersEntry();
    EXPECT_EQ(awaitTask(m_store.findOurs()).value(), std::nullopt);

    ASSERT_TRUE(awaitTask(m_store.add(palette())));

    // The user's path keeps its place and ours comes after it. The keys are then read through
    // gsettings itself, so a mistake shared by add and findOurs would still show.
    EXPECT_EQ(list(), printed({kUsers, kOurs}));
    EXPECT_EQ(key(kOurs, "name"), QStringLiteral("'Tandry Text palette'"));
    EXPECT_EQ(key(kOurs, "command"), QStringLiteral("'tandry-text palette'"));
    EXPECT_EQ(key(kOurs, "binding"), QStringLiteral("'<Control><Shift>comma'"));
    expectUsersEntryIntact();
    EXPECT_EQ(awaitTask(m_store.findOurs()).value(), palette());
}

// The entry has one fixed path, so a second add overwrites its values and must not list the path
// twice.
TEST_F(GnomeCustomShortcutsTest, AddingAgainUpdatesTheOneEntry) {
    addUsersEntry();
    ASSERT_TRUE(awaitTask(m_store.add(palette())));
    ASSERT_TRUE(awaitTask(m_store.add(palette(QStringLiteral("<Super>period")))));

    EXPECT_EQ(list(), printed({kUsers, kOurs}));
    EXPECT_EQ(key(kOurs, "binding"), QStringLiteral("'<Super>period'"));
    EXPECT_EQ(awaitTask(m_store.findOurs()).value(), palette(QStringLiteral("<Super>period")));
}

TEST_F(GnomeCustomShortcutsTest, RemoveTakesOnlyOursOutAndClearsIt) {
    // This path is only put in the list and gets no values, which is enough to show that entries
    // on both sides of ours survive in order.
    const QString later = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1/");
    addUsersEntry();
    ASSERT_TRUE(awaitTask(m_store.add(palette())));
    // The user added another entry after ours.
    set(kSchema, QStringLiteral("custom-keybindings"), printed({kUsers, kOurs, later}));

    ASSERT_TRUE(awaitTask(m_store.remove()));

    EXPECT_EQ(list(), printed({kUsers, later}));
    // Taking the path off the list is not enough: the entry's own values must read back empty too.
    EXPECT_EQ(key(kOurs, "name"), QStringLiteral("''"));
    EXPECT_EQ(key(kOurs, "command"), QStringLiteral("''"));
    EXPECT_EQ(key(kOurs, "binding"), QStringLiteral("''"));
    expectUsersEntryIntact();
    EXPECT_EQ(awaitTask(m_store.findOurs()).value(), std::nullopt);
    // Removing what is not there changes nothing.
    ASSERT_TRUE(awaitTask(m_store.remove()));
    EXPECT_EQ(list(), printed({kUsers, later}));
}

TEST_F(GnomeCustomShortcutsTest, AnEmptyListGainsOursAndIsEmptyAgainAfterRemoving) {
    // An empty array has no element to show its type, so gsettings prints the type in front. After
    // the removal the text must be exactly this again.
    EXPECT_EQ(list(), QStringLiteral("@as []"));
    ASSERT_TRUE(awaitTask(m_store.add(palette())));
    EXPECT_EQ(list(), printed({kOurs}));
    ASSERT_TRUE(awaitTask(m_store.remove()));
    EXPECT_EQ(list(), QStringLiteral("@as []"));
}

TEST_F(GnomeCustomShortcutsTest, QuotesAndBackslashesInValuesSurviveTheRoundTrip) {
    const DesktopShortcut odd{QStringLiteral("it's \"odd\""), QStringLiteral("'/opt/my build/tandry-text' palette"),
                              QStringLiteral("<Control>backslash")};
    ASSERT_TRUE(awaitTask(m_store.add(odd)));
    // The value contains single quotes, so gsettings prints it in double quotes. The reader behind
    // findOurs has to understand both forms.
    EXPECT_EQ(key(kOurs, "command"), QStringLiteral("\"'/opt/my build/tandry-text' palette\""));
    EXPECT_EQ(awaitTask(m_store.findOurs()).value(), odd);
}

} // namespace
