// The Hotkeys page's offer to add the palette command to GNOME's custom
// shortcuts, offscreen, over the real gsettings and media-keys schema with
// the keyfile backend in a private folder: hidden where the schema is missing,
// showing the exact entry, writing only on the click, removing again, and
// saying what went wrong when gsettings fails.

#include "ui/ui_test_fixture.h"

#include "platform/gnome/gnome_custom_shortcuts.h"
#include "state/all_transforms_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "ui/preferences/desktop_shortcut_offer.h"
#include "ui/preferences/hotkey_settings_page.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

using M = HotkeyModifier;

// Checks the shortcut offer from outside: the page writes through its own GnomeCustomShortcuts,
// and the tests read the result back by running the gsettings tool. Both sides see the same
// private settings because child processes inherit the environment variables that the fixture sets
// before a page exists. The offer works asynchronously, so after opening a page or clicking a
// button a test waits until the offer is no longer busy before reading labels or stored values. A
// changed palette hotkey, in contrast, is expected to show in the labels immediately.
const QString kSchema = QString::fromLatin1(GnomeCustomShortcuts::kSchema);
const QString kOurs = QString::fromLatin1(GnomeCustomShortcuts::kOurPath);

// Keeps an environment variable at a value while it lives.
class ScopedEnvironment {
public:
    // The old value is captured in the initializer list, before the body overwrites it. Only the
    // name's pointer is kept, so the string must outlive the object; the literals used here do.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so the
        // separate flag decides between restoring and unsetting.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

class DesktopShortcutOfferTest : public UiTestFixture {
protected:
    // The fixture's members are built before SetUp runs, so these probes already use the private
    // backend. A missing tool or schema skips the test instead of failing it.
    void SetUp() override {
        UiTestFixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
            GTEST_SKIP() << "gsettings is not installed";
        if (gsettings({QStringLiteral("list-keys"), kSchema}).isEmpty())
            GTEST_SKIP() << "the media-keys schema is not installed (gnome-settings-daemon-common)";
    }

    // Returns the trimmed output, or a null string when the tool cannot start, takes over 30
    // seconds or exits with an error. For "get" the two cases stay apart, since an empty value is
    // still printed as '' or @as [].
    static QString gsettings(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("gsettings"), arguments);
        if (!process.waitForFinished(30'000) || process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    static QString list() { return gsettings({QStringLiteral("get"), kSchema, QStringLiteral("custom-keybindings")}); }
    // The entry's schema is relocatable, meaning it has no fixed path, so gsettings needs it in
    // the form schema:path. The result is in GVariant notation, quotes included.
    static QString ourKey(const char* name) {
        return gsettings({QStringLiteral("get"), QString::fromLatin1(GnomeCustomShortcuts::kEntrySchema) + u':' + kOurs,
                          QString::fromLatin1(name)});
    }

    // Builds the whole Hotkeys page around the fixture's state and hands it a real
    // GnomeCustomShortcuts, which the page then owns. The offer may still be busy on return, so
    // callers settle it first.
    std::unique_ptr<HotkeysSettingsView> makePage() {
        auto page = std::make_unique<HotkeysSettingsView>(
            HotkeysSettingsView::Holders{state().appSettings(), state().transformHotkeys(), state().allTransforms(),
                                         state().hotkeyRecordingActive()},
            HotkeyAvailabilityProbe{}, nullptr, std::make_unique<GnomeCustomShortcuts>());
        page->resize(720, 980);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return page;
    }

    static bool settle(DesktopShortcutOffer* offer) {
        return QTest::qWaitFor([offer] { return !offer->isBusy(); }, 30'000);
    }

    // The lookup result is dereferenced unchecked, so the name has to exist in the key table. The
    // meta modifier is what GNOME's notation writes as <Super>.
    static HotkeyChord superPeriod() {
        return HotkeyChord::create(KeyboardKey::physical(keyForName(u"period")->usage), {{M::meta}});
    }

    // The order of these members matters: the folder must exist before its path is exported, and
    // on destruction the variables are restored before the folder is deleted. GoogleTest builds a
    // new fixture for each test, so a test starts with no stored shortcuts.
    QTemporaryDir m_config;
    ScopedEnvironment m_backend{"GSETTINGS_BACKEND", "keyfile"};
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", m_config.path().toUtf8()};
};

TEST_F(DesktopShortcutOfferTest, HiddenWhereGnomesSchemaIsMissing) {
    QTemporaryDir noSchemas;
    // Both search locations point to an empty folder, so gsettings finds no schema. This has to
    // happen before the page is made, because the offer looks for the schema as it starts up.
    const ScopedEnvironment dataDirs("XDG_DATA_DIRS", noSchemas.path().toUtf8());
    const ScopedEnvironment dataHome("XDG_DATA_HOME", noSchemas.path().toUtf8());
    auto page = makePage();
    DesktopShortcutOffer* offer = page->desktopShortcutOffer();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(settle(offer));
    EXPECT_FALSE(offer->isVisibleTo(page.get()));
    // The commands for setting the shortcut up by hand stay available when the offer is hidden.
    EXPECT_TRUE(page->desktopShortcutCommands()->isVisibleTo(page.get()));
}

TEST_F(DesktopShortcutOfferTest, ShowsTheExactEntryAndWritesItOnlyOnTheClick) {
    state().appSettings().setHotkey(superPeriod());
    auto page = makePage();
    DesktopShortcutOffer* offer = page->desktopShortcutOffer();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(settle(offer));
    ASSERT_TRUE(offer->isVisibleTo(page.get()));

    // Computed rather than written out, as the command depends on the running executable; the page
    // must arrive at the same text.
    const QString command = paletteCommandLineOfThisProcess();
    EXPECT_EQ(offer->plannedValues()->text(), QStringLiteral("Name:     Tandry Text palette\nCommand:  ") + command +
                                                  QStringLiteral("\nShortcut: <Super>period"));
    EXPECT_EQ(offer->addButton()->text(), QStringLiteral("Add to GNOME shortcuts"));
    EXPECT_TRUE(offer->addButton()->isEnabled());
    EXPECT_FALSE(offer->removeButton()->isVisibleTo(page.get()));
    UiTestFixture::screenshot(*page, QStringLiteral("hotkeys_gnome_offer_light"));
    // Showing the offer wrote nothing.
    EXPECT_EQ(list(), QStringLiteral("@as []"));
    EXPECT_EQ(ourKey("command"), QStringLiteral("''"));

    QTest::mouseClick(offer->addButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(offer));
    EXPECT_EQ(list(), QStringLiteral("['") + kOurs + QStringLiteral("']"));
    EXPECT_EQ(ourKey("name"), QStringLiteral("'Tandry Text palette'"));
    // GVariant text puts a string in single quotes as long as it contains none itself, so this
    // comparison counts on a command without them.
    EXPECT_EQ(ourKey("command"), u'\'' + command + u'\'');
    EXPECT_EQ(ourKey("binding"), QStringLiteral("'<Super>period'"));
    EXPECT_FALSE(offer->addButton()->isVisibleTo(page.get()));
    EXPECT_TRUE(offer->removeButton()->isVisibleTo(page.get()));
    EXPECT_TRUE(offer->statusText()->text().startsWith(QStringLiteral("Added")))
        << offer->statusText()->text().toStdString();
    EXPECT_FALSE(offer->errorText()->isVisibleTo(page.get()));
    useTheme(ThemeMode::dark);
    UiTestFixture::screenshot(*page, QStringLiteral("hotkeys_gnome_offer_added_dark"));

    QTest::mouseClick(offer->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(offer));
    // Removing has to undo both halves: the path leaves the list, and the entry's own keys return
    // to their empty defaults.
    EXPECT_EQ(list(), QStringLiteral("@as []"));
    EXPECT_EQ(ourKey("binding"), QStringLiteral("''"));
    EXPECT_TRUE(offer->addButton()->isVisibleTo(page.get()));
    EXPECT_FALSE(offer->removeButton()->isVisibleTo(page.get()));
}

TEST_F(DesktopShortcutOfferTest, AChangedPaletteHotkeyOffersToUpdateTheEntry) {
    auto page = makePage();
    DesktopShortcutOffer* offer = page->desktopShortcutOffer();
    ASSERT_TRUE(settle(offer));
    EXPECT_TRUE(offer->plannedValues()->text().endsWith(QStringLiteral("Shortcut: <Control><Shift>comma")));
    QTest::mouseClick(offer->addButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(offer));
    ASSERT_EQ(ourKey("binding"), QStringLiteral("'<Control><Shift>comma'"));

    // No wait follows, since the offer must react to the state change directly. From here the
    // planned text names the new chord while the status still names the stored one.
    state().appSettings().setHotkey(superPeriod());
    EXPECT_TRUE(offer->plannedValues()->text().endsWith(QStringLiteral("Shortcut: <Super>period")));
    EXPECT_EQ(offer->addButton()->text(), QStringLiteral("Update GNOME shortcut"));
    EXPECT_TRUE(offer->addButton()->isVisibleTo(page.get()));
    EXPECT_TRUE(offer->statusText()->text().contains(QStringLiteral("<Control><Shift>comma")));
    // Nothing is written until the click.
    EXPECT_EQ(ourKey("binding"), QStringLiteral("'<Control><Shift>comma'"));

    QTest::mouseClick(offer->addButton(), Qt::LeftButton);
    ASSERT_TRUE(settle(offer));
    EXPECT_EQ(ourKey("binding"), QStringLiteral("'<Super>period'"));
    // The update reuses the same path, so the list still holds it once and gains no duplicate.
    EXPECT_EQ(list(), QStringLiteral("['") + kOurs + QStringLiteral("']"));
}

TEST_F(DesktopShortcutOfferTest, FailuresAndUnbindableChordsShowAMessage) {
    auto page = makePage();
    DesktopShortcutOffer* offer = page->desktopShortcutOffer();
    ASSERT_TRUE(settle(offer));

    {
        // The schema disappears between showing the offer and the click: gsettings exits with 1.
        QTemporaryDir noSchemas;
        const ScopedEnvironment dataDirs("XDG_DATA_DIRS", noSchemas.path().toUtf8());
        const ScopedEnvironment dataHome("XDG_DATA_HOME", noSchemas.path().toUtf8());
        QTest::mouseClick(offer->addButton(), Qt::LeftButton);
        // The wait must end inside this scope: the variables are restored at its closing brace,
        // and a gsettings run started after that would find the schema and succeed.
        ASSERT_TRUE(settle(offer));
    }
    EXPECT_TRUE(offer->errorText()->isVisibleTo(page.get()));
    EXPECT_TRUE(offer->errorText()->text().startsWith(
        QStringLiteral("Could not add the shortcut: gsettings set failed (exit code 1): ")))
        << offer->errorText()->text().toStdString();
    // Read with the schema available again; inside the scope above the helper itself would have
    // failed and returned a null string.
    EXPECT_EQ(list(), QStringLiteral("@as []"));
    UiTestFixture::screenshot(*page, QStringLiteral("hotkeys_gnome_offer_error_light"));

    // A Caps Lock chord cannot be turned into a GNOME binding. The message about it replaces the
    // earlier gsettings error, the planned shortcut becomes (none) and adding is disabled.
    state().appSettings().setHotkey(
        HotkeyChord::create(KeyboardKey::physical(keyForName(u"keyK")->usage), {{M::capsLock}}));
    EXPECT_TRUE(offer->errorText()->text().contains(QStringLiteral("Caps Lock")))
        << offer->errorText()->text().toStdString();
    EXPECT_FALSE(offer->addButton()->isEnabled());
    EXPECT_TRUE(offer->plannedValues()->text().endsWith(QStringLiteral("Shortcut: (none)")));
}

} // namespace
