/*
 * Checks the tray icon with its menu, tooltip and icon file against the shared action collection
 * it displays. State flows from the collection into the tray, and clicks flow back through the
 * same actions as signals, which the fixture records as strings in calls. The actions must exist
 * before the tray, and init() must run before there is an icon or a menu to look at. Menus are
 * compared twice, as the tray's own item list and as read back from the real QMenu. The last tests
 * take the tray down, once even from inside a click on its own menu.
 */
#include "desktop/tray_service.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Readable failure output for menu comparisons.
void PrintTo(const TrayMenuItem& item, std::ostream* os) {
    *os << "{key=" << item.key.toStdString() << " kind=" << static_cast<int>(item.kind)
        << " label=" << item.label.toStdString() << " checked=" << item.checked << " enabled=" << item.enabled << "}";
}

namespace {

using Kind = TrayMenuItem::Kind;

const QString kEllipsis = QStringLiteral("\u2026");

// Builds the common kind of entry: unchecked and enabled.
TrayMenuItem item(const char* key, const QString& label) {
    return {QString::fromLatin1(key), Kind::normal, label, false, true};
}
// Separators have no key and count as disabled, because shownMenu reads the same flags back from
// the real action.
TrayMenuItem separator() {
    return {QString(), Kind::separator, QString(), false, false};
}
TrayMenuItem checkbox(const char* key, const QString& label, bool checked) {
    return {QString::fromLatin1(key), Kind::checkbox, label, checked, true};
}

// What the real context menu shows, in the same form as the items.
QList<TrayMenuItem> shownMenu(const QMenu* menu) {
    QList<TrayMenuItem> shown;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            shown.append({QString(), Kind::separator, action->text(), action->isChecked(), action->isEnabled()});
            continue;
        }
        shown.append({action->objectName(), action->isCheckable() ? Kind::checkbox : Kind::normal, action->text(),
                      action->isChecked(), action->isEnabled()});
    }
    return shown;
}

// Returns null when no entry has the key. Separators are skipped, as they have no key to match.
QAction* actionFor(const QMenu* menu, const QString& key) {
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->objectName() == key)
            return action;
    }
    return nullptr;
}

// Gives each command a readable name for the calls list. The switch has no default, so a compiler
// can warn when a new command is not handled here.
QString commandName(AppCommand command) {
    switch (command) {
    case AppCommand::showFullWindow:
        return QStringLiteral("open");
    case AppCommand::preferences:
        return QStringLiteral("preferences");
    case AppCommand::checkForUpdates:
        return QStringLiteral("checkForUpdates");
    case AppCommand::documentation:
        return QStringLiteral("documentation");
    case AppCommand::welcome:
        return QStringLiteral("welcome");
    case AppCommand::about:
        return QStringLiteral("about");
    // The changelog command is what the "update available" entry triggers, hence the different
    // name.
    case AppCommand::changelog:
        return QStringLiteral("updateAvailable");
    case AppCommand::quit:
        return QStringLiteral("quit");
    }
    return {};
}

// Fixture members outlive the test body, so the action collection is still there when a
// TrayService local to the test is destroyed.
class TrayServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList calls;
    std::unique_ptr<AppActionCollection> actions;

    // The shared actions for this configuration, each recording what it asks for.
    AppActionCollection& makeActions(AppActionCollection::Options configuration = {}) {
        // Replaces any earlier collection, so call this once and before the tray is built: a tray
        // made earlier would refer to a destroyed one. With default options the menu has neither
        // the update check nor the launch entry.
        actions = std::make_unique<AppActionCollection>(configuration);
        QObject::connect(actions.get(), &AppActionCollection::commandTriggered,
                         [this](AppCommand command) { calls << commandName(command); });
        // Records only the request. Nothing here reports a new state back, so the check mark has
        // to stay as it was until a test sets it.
        QObject::connect(actions.get(), &AppActionCollection::launchAtLoginToggled,
                         [this](bool on) { calls << (on ? "launchAtLogin:on" : "launchAtLogin:off"); });
        return *actions;
    }

    // The installed icon path does not exist, so by default the tray takes the packaged icon and
    // copies it to the extracted path. The icon tests change one of these fields each.
    TrayService::Options options() {
        TrayService::Options o;
        // Point every icon source at the test's folder so no test touches the
        // real temporary folder; the packaged icon comes from the source tree.
        o.installedIconPath = dir.filePath("missing/tray_icon.ico");
        o.packagedIconResource = QStringLiteral(TANDRY_SOURCE_DIR "/assets/tray_icon.ico");
        o.extractedIconPath = dir.filePath("tandry_text_tray.ico");
        return o;
    }
};

struct MenuCase {
    const char* name;
    bool updatesEnabled;
    std::optional<QString> version;
    bool launchSupported;
    bool launchChecked;
    QList<TrayMenuItem> expected;
};

// The fixture already derives from ::testing::Test, so the parameter is added through the
// interface class; TestWithParam would bring in Test a second time.
class TrayMenuTest : public TrayServiceTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(TrayMenuTest, ShowsTheEntriesForTheConfiguration) {
    const MenuCase& c = GetParam();
    makeActions({c.updatesEnabled, c.launchSupported, c.launchChecked});
    // Set before the tray exists, so the version must be picked up from the current state of the
    // collection and not only from a later change signal.
    actions->setAvailableUpdate(c.version);
    TrayService tray(*actions, options());
    tray.init();

    EXPECT_EQ(tray.menuItems(), c.expected);
    ASSERT_NE(tray.contextMenu(), nullptr);
    EXPECT_EQ(shownMenu(tray.contextMenu()), c.expected);
    EXPECT_EQ(tray.trayIcon()->contextMenu(), tray.contextMenu());
}

// The end shared by all configurations: six entries, including two separators.
const QList<TrayMenuItem> kTail{separator(),
                                item("docs", "Documentation"),
                                item("welcome", "Welcome to Tandry Text"),
                                item("about", "About Tandry Text"),
                                separator(),
                                item("quit", "Quit Tandry Text")};

// The head of the menu varies and kTail follows. The update entry needs both the direct channel
// and a version, and brings its own separator: directChannelWithUpdate has 6 + 6 = 12 entries,
// while the smallest menu has 3 + 6 = 9. The launch entry depends on support alone, and its mark
// on the checked flag.
INSTANTIATE_TEST_SUITE_P(
    Configurations, TrayMenuTest,
    ::testing::Values(MenuCase{"storeChannelNoLaunchAtLogin", false, std::nullopt, false, false,
                               QList<TrayMenuItem>{item("open", "Open Tandry Text"), separator(),
                                                   item("settings", "Settings" + kEllipsis)} +
                                   kTail},
                      // Not the direct channel: an update version is not shown either.
                      MenuCase{"storeChannelIgnoresVersion", false, QStringLiteral("1.4.0"), true, false,
                               QList<TrayMenuItem>{item("open", "Open Tandry Text"), separator(),
                                                   item("settings", "Settings" + kEllipsis),
                                                   checkbox("launch_at_login", "Launch at Login", false)} +
                                   kTail},
                      MenuCase{"directChannel", true, std::nullopt, true, true,
                               QList<TrayMenuItem>{item("open", "Open Tandry Text"), separator(),
                                                   item("settings", "Settings" + kEllipsis),
                                                   item("check_updates", "Check for Updates" + kEllipsis),
                                                   checkbox("launch_at_login", "Launch at Login", true)} +
                                   kTail},
                      MenuCase{"directChannelWithUpdate", true, QStringLiteral("2.0.1"), false, false,
                               QList<TrayMenuItem>{item("update_available", "Update available (2.0.1)" + kEllipsis),
                                                   separator(), item("open", "Open Tandry Text"), separator(),
                                                   item("settings", "Settings" + kEllipsis),
                                                   item("check_updates", "Check for Updates" + kEllipsis)} +
                                   kTail}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST_F(TrayServiceTest, LabelsUseTheSingleEllipsisCharacter) {
    TrayService tray(makeActions({true, false, false}), options());
    tray.init();
    const QList<TrayMenuItem> items = tray.menuItems();
    // Index 2, after the open entry and a separator. The character is spelled out as UTF-8 bytes
    // so that the check does not depend on kEllipsis.
    EXPECT_EQ(items.at(2).label, QString::fromUtf8("Settings\xE2\x80\xA6"));
    EXPECT_EQ(items.at(3).label, QString::fromUtf8("Check for Updates\xE2\x80\xA6"));
    for (const TrayMenuItem& entry : items)
        EXPECT_FALSE(entry.label.contains(QStringLiteral("..."))) << entry.label.toStdString();
}

TEST_F(TrayServiceTest, AvailableUpdateChangesEntryAndTooltipOnlyWhenItChanges) {
    TrayService tray(makeActions({true, false, false}), options());
    tray.init();
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Tandry Text"));

    actions->setAvailableUpdate(QStringLiteral("1.4.0"));
    EXPECT_EQ(tray.menuItems().at(0), item("update_available", "Update available (1.4.0)" + kEllipsis));
    EXPECT_EQ(tray.menuItems().at(1), separator());
    EXPECT_EQ(shownMenu(tray.contextMenu()).at(0).label, "Update available (1.4.0)" + kEllipsis);
    // The bytes are an em dash in UTF-8. Unlike the menu entry, the tooltip does not name the
    // version.
    EXPECT_EQ(tray.trayIcon()->toolTip(), QString::fromUtf8("Tandry Text \xE2\x80\x94 update available"));

    // The same version again: the menu is not even rebuilt.
    const QMenu* menuBefore = tray.contextMenu();
    actions->setAvailableUpdate(QStringLiteral("1.4.0"));
    EXPECT_EQ(tray.contextMenu(), menuBefore);

    // Withdrawing the update removes the entry together with its separator, so the open entry
    // moves back to index 0.
    actions->setAvailableUpdate(std::nullopt);
    EXPECT_EQ(tray.menuItems().at(0), item("open", "Open Tandry Text"));
    EXPECT_EQ(shownMenu(tray.contextMenu()).at(0).label, QStringLiteral("Open Tandry Text"));
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Tandry Text"));
}

TEST_F(TrayServiceTest, AvailableUpdateIsIgnoredOutsideTheDirectChannel) {
    TrayService tray(makeActions(), options());
    tray.init();
    // Taken before the version is set; both the item list and the menu object must come through
    // unchanged.
    const QList<TrayMenuItem> before = tray.menuItems();
    const QMenu* menuBefore = tray.contextMenu();

    actions->setAvailableUpdate(QStringLiteral("1.4.0"));

    EXPECT_EQ(tray.menuItems(), before);
    EXPECT_EQ(tray.contextMenu(), menuBefore);
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Tandry Text"));
    for (const TrayMenuItem& entry : tray.menuItems())
        EXPECT_NE(entry.key, QStringLiteral("check_updates"));
}

TEST_F(TrayServiceTest, LaunchAtLoginCheckmarkFollowsTheReportedState) {
    TrayService tray(makeActions({false, true, true}), options());
    tray.init();

    // Clicking the checked entry asks to turn it off, but the mark stays until
    // the new state is reported.
    QAction* launch = actionFor(tray.contextMenu(), "launch_at_login");
    ASSERT_NE(launch, nullptr);
    // QAction::trigger() flips a checkable action by itself, so the collection has to put the mark
    // back for the next checks to hold.
    launch->trigger();
    EXPECT_EQ(calls, QStringList{"launchAtLogin:off"});
    EXPECT_TRUE(launch->isChecked());
    // Index 3: open, separator, settings, then the launch entry, as there is no update check in
    // this configuration.
    EXPECT_TRUE(tray.menuItems().at(3).checked);

    // Stands for the report that the entry really was switched off; only this moves the mark.
    actions->setLaunchAtLoginChecked(false);
    EXPECT_FALSE(actionFor(tray.contextMenu(), "launch_at_login")->isChecked());

    // Now unchecked, a click asks to turn it on.
    actionFor(tray.contextMenu(), "launch_at_login")->trigger();
    EXPECT_EQ(calls, (QStringList{"launchAtLogin:off", "launchAtLogin:on"}));
    EXPECT_FALSE(actionFor(tray.contextMenu(), "launch_at_login")->isChecked());

    // The state is shown by the one shared action: no rebuild.
    const QMenu* menuBefore = tray.contextMenu();
    actions->setLaunchAtLoginChecked(true);
    EXPECT_EQ(tray.contextMenu(), menuBefore);
    EXPECT_TRUE(actionFor(tray.contextMenu(), "launch_at_login")->isChecked());
}

// A reported state must not make the entry appear, and must not cause a rebuild either.
TEST_F(TrayServiceTest, LaunchAtLoginStateIsIgnoredWhenUnsupported) {
    TrayService tray(makeActions(), options());
    tray.init();
    const QMenu* menuBefore = tray.contextMenu();
    actions->setLaunchAtLoginChecked(true);
    EXPECT_EQ(tray.contextMenu(), menuBefore);
    EXPECT_EQ(actionFor(tray.contextMenu(), "launch_at_login"), nullptr);
}

struct DispatchCase {
    const char* key;
    QStringList expected;
};

class TrayDispatchTest : public TrayServiceTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(TrayDispatchTest, ClickCallsTheCallbackOfItsKey) {
    // Everything is switched on and an update is set, so each known key has a live action behind
    // it.
    makeActions({true, true, true});
    actions->setAvailableUpdate(QStringLiteral("1.4.0"));
    TrayService tray(*actions, options());
    tray.init();

    // Only the key is filled in with meaning; even the launch entry is passed as a normal,
    // unchecked item. The dispatch must therefore go by key alone.
    tray.onTrayMenuItemClick(TrayMenuItem{QString::fromLatin1(GetParam().key), Kind::normal, QString(), false, true});

    EXPECT_EQ(calls, GetParam().expected);
}

// Launch at login starts checked in this test, so its click asks for off. Keys are matched
// exactly: "Open" differs from "open" only in case and calls nothing.
INSTANTIATE_TEST_SUITE_P(Keys, TrayDispatchTest,
                         ::testing::Values(DispatchCase{"update_available", {"updateAvailable"}},
                                           DispatchCase{"open", {"open"}}, DispatchCase{"settings", {"preferences"}},
                                           DispatchCase{"check_updates", {"checkForUpdates"}},
                                           DispatchCase{"launch_at_login", {"launchAtLogin:off"}},
                                           DispatchCase{"docs", {"documentation"}},
                                           DispatchCase{"welcome", {"welcome"}}, DispatchCase{"about", {"about"}},
                                           DispatchCase{"quit", {"quit"}}, DispatchCase{"unknown", {}},
                                           DispatchCase{"", {}}, DispatchCase{"Open", {}}));

// Clicks the real actions instead of passing keys, so a wrong connection in the menu shows up
// here. The launch entry is left out by the configuration, which leaves eight calls in menu order.
TEST_F(TrayServiceTest, EveryMenuEntryDispatchesItsOwnAction) {
    makeActions({true, false, false});
    actions->setAvailableUpdate(QStringLiteral("1.4.0"));
    TrayService tray(*actions, options());
    tray.init();

    for (QAction* action : tray.contextMenu()->actions()) {
        if (!action->isSeparator())
            action->trigger();
    }
    EXPECT_EQ(calls, (QStringList{"updateAvailable", "open", "preferences", "checkForUpdates", "documentation",
                                  "welcome", "about", "quit"}));
}

TEST_F(TrayServiceTest, LeftClickOnTheIconOpensTheWindowOtherClicksDoNot) {
    TrayService tray(makeActions(), options());
    tray.init();
    QSystemTrayIcon* icon = tray.trayIcon();

    // Emitting the signal by hand stands in for real mouse clicks, which a test cannot produce on
    // the desktop's tray.
    Q_EMIT icon->activated(QSystemTrayIcon::Context);
    Q_EMIT icon->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(calls.isEmpty());
    Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(calls, QStringList{"open"});
}

// The constructor creates no icon; that happens in init(), so callers get null from trayIcon()
// until then.
TEST_F(TrayServiceTest, InitSetsIconTooltipAndMenu) {
    TrayService tray(makeActions(), options());
    EXPECT_EQ(tray.trayIcon(), nullptr);
    tray.init();
    ASSERT_NE(tray.trayIcon(), nullptr);
    EXPECT_TRUE(tray.trayIcon()->isVisible());
    EXPECT_FALSE(tray.trayIcon()->icon().isNull());
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Tandry Text"));
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Tandry Text"));
}

TEST_F(TrayServiceTest, InstalledIconFileIsUsedAsItIs) {
    TrayService::Options o = options();
    o.installedIconPath = QStringLiteral(TANDRY_SOURCE_DIR "/assets/tray_icon.png");
    TrayService tray(makeActions(), o);
    tray.init();
    EXPECT_EQ(tray.iconPath(), o.installedIconPath);
    // No copy may be written when the installed file can be used directly.
    EXPECT_FALSE(QFile::exists(o.extractedIconPath));
}

TEST_F(TrayServiceTest, PackagedIconIsCopiedOverAnOlderCopy) {
    TrayService::Options o = options();
    {
        // The inner scope closes the file, so the old content is on disk before the tray replaces
        // it.
        QFile stale(o.extractedIconPath);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("an icon from an older version");
    }
    TrayService tray(makeActions(), o);
    tray.init();

    EXPECT_EQ(tray.iconPath(), o.extractedIconPath);
    QFile packaged(o.packagedIconResource);
    QFile extracted(o.extractedIconPath);
    ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    // Compares the bytes, as an old copy left in place would have the right path too.
    EXPECT_EQ(extracted.readAll(), packaged.readAll());
    EXPECT_FALSE(tray.trayIcon()->icon().isNull());
}

// qInstallMessageHandler takes a plain function pointer, which cannot capture, so the list is
// reached through this global. Messages are dropped while it is null.
QStringList* g_messages = nullptr;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (g_messages)
        g_messages->append(message);
}

TEST_F(TrayServiceTest, MissingIconIsLoggedAndTheTrayStillGetsTooltipAndMenu) {
    TrayService::Options o = options();
    // The installed path is already missing, so this removes the second source as well and forces
    // the last fallback.
    o.packagedIconResource = dir.filePath("no_such_icon.ico");
    QStringList messages;
    g_messages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    TrayService tray(makeActions(), o);
    tray.init();
    // The old handler returns before any check runs, so a failed assertion cannot leave the
    // recorder installed. The pointer is cleared after that, before the local list goes away.
    qInstallMessageHandler(previous);
    g_messages = nullptr;

    // The last resort is the executable itself, which carries no icon here.
    EXPECT_EQ(tray.iconPath(), QCoreApplication::applicationFilePath());
    EXPECT_TRUE(messages.contains("[Tandry Text] Tray icon could not be extracted; the menu bar item may not appear."))
        << messages.join('\n').toStdString();
    EXPECT_EQ(tray.trayIcon()->toolTip(), QStringLiteral("Tandry Text"));
    ASSERT_NE(tray.contextMenu(), nullptr);
    // The smallest menu: open, separator and settings, plus the six shared entries at the end.
    EXPECT_EQ(tray.menuItems().size(), 9);
    EXPECT_EQ(tray.contextMenu()->actions().size(), 9);
}

TEST_F(TrayServiceTest, DisposeRemovesTheIconAndStopsListening) {
    TrayService tray(makeActions(), options());
    tray.init();
    // A QPointer turns null when the icon is deleted, which shows whether the object is really
    // gone and not merely forgotten by the tray.
    QPointer<QSystemTrayIcon> icon = tray.trayIcon();
    ASSERT_TRUE(icon->isVisible());

    tray.dispose();
    EXPECT_EQ(tray.trayIcon(), nullptr);
    EXPECT_EQ(tray.contextMenu(), nullptr);
    // The icon may still be waiting for its deferred deletion here. In that case it has to be
    // hidden, and a click on it must no longer reach the actions.
    if (icon) {
        EXPECT_FALSE(icon->isVisible());
        Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    }
    EXPECT_TRUE(calls.isEmpty());
    // No event loop runs in this test, so pending deferred deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(icon.isNull());

    // A second call has nothing left to remove and must leave the tray in the same state.
    tray.dispose();
    EXPECT_EQ(tray.trayIcon(), nullptr);
}

TEST_F(TrayServiceTest, QuitFromTheMenuCanDisposeOfTheTrayWhileItsMenuIsClicked) {
    TrayService* trayPointer = nullptr;
    makeActions();
    // Connected after the fixture's recorder, and slots run in connection order, so "quit" is
    // recorded before the tray is taken down. The tray does not exist yet, which is why the lambda
    // goes through a pointer that is filled in below.
    QObject::connect(actions.get(), &AppActionCollection::commandTriggered, [&](AppCommand command) {
        if (command == AppCommand::quit)
            trayPointer->dispose();
    });
    TrayService tray(*actions, options());
    trayPointer = &tray;
    tray.init();
    QPointer<QSystemTrayIcon> icon = tray.trayIcon();

    // dispose() runs while trigger() of an action in this very menu is still on the stack.
    // Deleting the menu or the icon at once would pull objects away from under the running click.
    actionFor(tray.contextMenu(), "quit")->trigger();

    EXPECT_EQ(calls, QStringList{"quit"});
    EXPECT_EQ(tray.trayIcon(), nullptr);
    // The deferred deletion happens only now, after the click has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(icon.isNull());
}

} // namespace
