/*
 * Tests the notifiers that build the transform catalogue, search it, and put pins ahead of it for
 * the palette. Built-ins, presets, user commands and favourite languages feed the full list; that
 * list and the query feed the filtered one; the filtered list and the pins feed the palette. A
 * test changes a source and reads the derived values, or flushes the store and opens another on
 * the same path to see what was kept. Two tests write the JSON by hand first, to see how clashing
 * ids are settled.
 */
#include "core/preferences/preference_store.h"
#include "state/all_transforms_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/custom_presets_notifier.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/user_commands_notifier.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// How many built-ins come before the presets and favourites.
qsizetype builtInCount() {
    // Counts a fresh registry instead of naming a number, so the index checks below still hold
    // when built-ins are added.
    return TransformRegistry().all().size();
}

QStringList idsOf(const QList<TransformDefinition>& transforms) {
    QStringList ids;
    for (const TransformDefinition& transform : transforms)
        ids.append(transform.id);
    return ids;
}

// The transform holders wired as the application wires them, over a real preference file.
struct Holders {
    // The fixed time makes preset ids predictable. The second settings argument, "de", is what the
    // first test finds as the favourite language of a new profile.
    explicit Holders(const QString& path)
        : store(path), settings(store, QStringLiteral("de")), presets(store, [] { return qint64(1700000000000000); }),
          commands(store), all(registry, presets, settings, commands), filtered(all, query), pinned(store),
          palette(filtered, query, pinned), expanded(store) {}
    // Members are initialised in the order they are declared, whatever the initialiser list says,
    // and destroyed in reverse. Keep each one below those its constructor is given: the store
    // first, the palette after the filter, query and pins.
    PreferenceStore store;
    AppSettingsNotifier settings;
    TransformRegistry registry;
    CustomPresetsNotifier presets;
    UserCommandsNotifier commands;
    AllTransformsNotifier all;
    SearchQueryNotifier query;
    FilteredTransformsNotifier filtered;
    PinnedTransformsNotifier pinned;
    PaletteTransformsNotifier palette;
    ExpandedGroupsNotifier expanded;
};

class TransformProvidersTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so tests share no file, while two stores opened
    // within one test do.
    QString path() const { return dir.filePath(QStringLiteral("preferences.json")); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(TransformProvidersTest, AllTransformsAreBuiltInsThenPresetsThenFavourites) {
    Holders h(path());
    // A fresh profile on a German system starts with German as the one favourite.
    ASSERT_EQ(h.settings.value().translationLanguages, QStringList{QStringLiteral("de")});
    const CustomPreset preset = h.presets.add(QStringLiteral(" Email  Reply "), QStringLiteral("Reply politely"),
                                              std::nullopt, ModelTier::advanced);
    // "xx" gives no transform: three codes go in, but only ja and de are counted below, in the
    // order given here.
    h.settings.setTranslationLanguages({QStringLiteral("ja"), QStringLiteral("xx"), QStringLiteral("de")});

    const QStringList ids = idsOf(h.all.value());
    const qsizetype builtIns = builtInCount();
    // Stops the test on a wrong size, because the lines below index up to builtIns + 2.
    ASSERT_EQ(ids.size(), builtIns + 1 + 2);
    EXPECT_EQ(ids[builtIns - 1], QStringLiteral("custom.instruction"));
    EXPECT_EQ(ids[builtIns], preset.id);
    EXPECT_EQ(ids[builtIns + 1], QStringLiteral("translate.ja"));
    EXPECT_EQ(ids[builtIns + 2], QStringLiteral("translate.de"));
    // With no query set, the filter passes the whole list through in the same order.
    EXPECT_EQ(idsOf(h.filtered.value()), ids);

    h.presets.remove(preset.id);
    EXPECT_FALSE(idsOf(h.all.value()).contains(preset.id));
}

TEST_F(TransformProvidersTest, OnlyFavouriteChangesRebuildTheCatalogue) {
    Holders h(path());
    // The spy is attached after the holders are built, so it counts only the changes made below.
    QSignalSpy spy(&h.all, &StateNotifierBase::changed);
    h.settings.setAutoPaste(false);
    h.settings.setVimModeEnabled(true);
    // Neither setting feeds the catalogue, so a rebuild here would be wasted work for everything
    // that depends on it.
    EXPECT_EQ(spy.count(), 0);
    h.settings.setTranslationLanguages({QStringLiteral("fr")});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(idsOf(h.all.value()).contains(QStringLiteral("translate.fr")));
}

TEST_F(TransformProvidersTest, SearchQueryFiltersAndPinsLeadOnlyWithoutQuery) {
    Holders h(path());
    h.pinned.toggle(QStringLiteral("dev.json_format"));
    h.pinned.toggle(QStringLiteral("case.upper"));
    EXPECT_EQ(h.palette.value().pinnedCount, 2);
    // "dev.json_format" was pinned first yet comes second: the palette does not list pins in the
    // order they were toggled.
    EXPECT_EQ(h.palette.value().transforms[0].id, QStringLiteral("case.upper"));
    EXPECT_EQ(h.palette.value().transforms[1].id, QStringLiteral("dev.json_format"));
    // Pinned transforms are shown at the top and again in their usual place, so two pins make the
    // list two longer than the catalogue.
    EXPECT_EQ(h.palette.value().transforms.size(), h.all.value().size() + 2);

    h.query.set(QStringLiteral("upper"));
    // "case.pascal" is found although its id lacks the word, so the search looks at more than ids.
    EXPECT_EQ(idsOf(h.filtered.value()), (QStringList{QStringLiteral("case.upper"), QStringLiteral("case.pascal")}));
    EXPECT_EQ(h.palette.value().pinnedCount, 0);
    EXPECT_EQ(idsOf(h.palette.value().transforms), idsOf(h.filtered.value()));

    // The pins were only left out while a query was set; clearing it brings both back.
    h.query.clear();
    EXPECT_EQ(h.palette.value().pinnedCount, 2);
}

TEST_F(TransformProvidersTest, PinsAndGroupsPersistInInsertionOrder) {
    {
        Holders h(path());
        // These ids belong to no built-in, and the pins still keep them. They are out of
        // alphabetical order so that a sorted list would fail the check.
        h.pinned.toggle(QStringLiteral("b.two"));
        h.pinned.toggle(QStringLiteral("a.one"));
        h.pinned.toggle(QStringLiteral("c.three"));
        h.pinned.toggle(QStringLiteral("c.three")); // toggling twice restores the set
        // The repeated "toneStyle" is kept once, at its first position, and the toggle then adds
        // "markdown" at the end.
        h.expanded.setExpanded({QStringLiteral("toneStyle"), QStringLiteral("pinned"), QStringLiteral("toneStyle")});
        h.expanded.toggle(QStringLiteral("markdown"));
        EXPECT_EQ(h.pinned.value(), (QStringList{QStringLiteral("b.two"), QStringLiteral("a.one")}));
        // The second store below sees only what is in the file, so the changes have to be flushed
        // first.
        h.store.flush();
    }
    Holders reopened(path());
    // Reading the key directly also pins down its name and its type, which a round trip through
    // the notifier alone would not show.
    EXPECT_EQ(reopened.store.getStringList(QStringLiteral("pinned_transform_ids")),
              (QStringList{QStringLiteral("b.two"), QStringLiteral("a.one")}));
    EXPECT_EQ(reopened.pinned.value(), (QStringList{QStringLiteral("b.two"), QStringLiteral("a.one")}));
    EXPECT_EQ(reopened.expanded.value(),
              (QStringList{QStringLiteral("toneStyle"), QStringLiteral("pinned"), QStringLiteral("markdown")}));
    reopened.expanded.collapseAll();
    EXPECT_TRUE(reopened.expanded.value().isEmpty());
}

TEST_F(TransformProvidersTest, PresetsAreStoredAndReadBack) {
    {
        Holders h(path());
        const CustomPreset first = h.presets.add(QStringLiteral("First"), QStringLiteral("Do one"),
                                                 QStringLiteral("/tmp/glossary.md"), ModelTier::light);
        const CustomPreset second =
            h.presets.add(QStringLiteral("Second"), QStringLiteral("Do two"), std::nullopt, ModelTier::standard);
        // Both were minted within the same (fixed) microsecond.
        EXPECT_EQ(first.id, QStringLiteral("custom.preset.1700000000000000"));
        // The second preset would get the same id as the first, so it takes the suffix ".2".
        EXPECT_EQ(second.id, QStringLiteral("custom.preset.1700000000000000.2"));
        // The edited copy replaces the preset in place: after reopening there are still two, with
        // the new name at index 1.
        h.presets.update(second.copyWith(QStringLiteral("Second!"), QStringLiteral("Do two"), ModelTier::advanced));
        EXPECT_EQ(h.presets.linkedReferenceFiles(), QStringList{QStringLiteral("/tmp/glossary.md")});
        h.store.flush();
    }
    Holders reopened(path());
    ASSERT_EQ(reopened.presets.value().size(), 2);
    EXPECT_EQ(reopened.presets.value()[1].name, QStringLiteral("Second!"));
    EXPECT_EQ(reopened.presets.value()[1].tier, ModelTier::advanced);
    EXPECT_EQ(reopened.presets.value()[0].referenceFile, QStringLiteral("/tmp/glossary.md"));
    // The presets are stored as a string that itself holds a JSON array, not as a nested array, so
    // the text has to start with "[{".
    EXPECT_EQ(reopened.store.getString(QStringLiteral("custom_presets")).value_or(QString()).left(2),
              QStringLiteral("[{"));
}

TEST_F(TransformProvidersTest, EveryIdNamesOneTransformEvenInHandEditedData) {
    {
        // The inner scope closes the file, so its whole content is on disk before the store opens
        // it.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // "custom_presets" is JSON inside a JSON string, so its quotes are escaped in the file;
        // the raw literals keep those backslashes as they are.
        file.write(R"({"translation_languages":["ja","ja","de"],"custom_presets":"[)"
                   R"({\"id\":\"custom.preset.5\",\"name\":\"One\",\"instruction\":\"x\"},)"
                   R"({\"id\":\"custom.preset.5\",\"name\":\"Two\",\"instruction\":\"y\"},)"
                   R"({\"id\":\"translate.de\",\"name\":\"Three\",\"instruction\":\"z\"}]"})");
    }
    Holders h(path());
    const QStringList ids = idsOf(h.all.value());
    const qsizetype builtIns = builtInCount();
    // Three presets and three languages shrink to three entries: the second "custom.preset.5"
    // goes, "ja" counts once, and the favourite "de" gives way to the preset that already holds
    // "translate.de".
    EXPECT_EQ(ids.mid(builtIns), QStringList({"custom.preset.5", "translate.de", "translate.ja"}));
    // The set drops repeats, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(ids.size(), QSet<QString>(ids.begin(), ids.end()).size());
    // The first of each keeps the id: the first preset, and the preset before the favourite.
    EXPECT_EQ(h.all.value()[builtIns].name, QStringLiteral("Custom: One"));
    EXPECT_EQ(h.all.value()[builtIns + 1].name, QStringLiteral("Custom: Three"));
}

TEST_F(TransformProvidersTest, PresetClaimingABuiltInIdGetsAFreshOne) {
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // With no favourite languages, only the presets follow the built-ins in the list checked
        // below.
        file.write(R"({"translation_languages":[],"custom_presets":"[)"
                   R"({\"id\":\"case.upper\",\"name\":\"Shout\",\"instruction\":\"x\"},)"
                   R"({\"id\":\"case.upper.2\",\"name\":\"Taken\",\"instruction\":\"y\"}]"})");
    }
    QSet<QString> builtIns;
    for (const TransformDefinition& transform : TransformRegistry().all())
        builtIns.insert(transform.id);
    PreferenceStore store(path());
    AppSettingsNotifier settings(store, QStringLiteral("de"));
    // Wired by hand because Holders passes no third argument: the ids that presets may not take.
    // No preset is added here, so the clock is left out.
    CustomPresetsNotifier presets(store, {}, builtIns);
    ASSERT_EQ(presets.value().size(), 2);
    // "case.upper" is a built-in and "case.upper.2" belongs to the next preset, so the first free
    // suffix is ".3". The second preset keeps its id although it is read later.
    EXPECT_EQ(presets.value()[0].id, QStringLiteral("case.upper.3"));
    EXPECT_EQ(presets.value()[0].name, QStringLiteral("Shout"));
    EXPECT_EQ(presets.value()[1].id, QStringLiteral("case.upper.2"));
    TransformRegistry registry;
    UserCommandsNotifier commands(store);
    AllTransformsNotifier all(registry, presets, settings, commands);
    const QStringList ids = idsOf(all.value());
    EXPECT_EQ(ids.count(QStringLiteral("case.upper")), 1);
    EXPECT_EQ(ids.mid(builtIns.size()), QStringList({"case.upper.3", "case.upper.2"}));
    // Reading wrote nothing: the fresh id reaches the file with the next change.
    store.flush();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks for the escaped form used inside the stored string. The closing quote is part of the
    // search, so "case.upper.2" cannot match by accident.
    EXPECT_TRUE(file.readAll().contains("\\\"id\\\":\\\"case.upper\\\""));
}

TEST_F(TransformProvidersTest, UserCommandsComeLastInTheirOwnGroupAndAreFoundByProgram) {
    Holders h(path());
    UserCommand entered;
    entered.name = QStringLiteral("  Pretty JSON ");
    entered.program = QStringLiteral("jq");
    entered.arguments = {QStringLiteral(".")};
    const Result<UserCommand> added = h.commands.add(entered);
    ASSERT_TRUE(added) << added.error().toStdString();
    // The id is made from the cleaned name: outer spaces go, letters become lower case and the
    // inner space becomes an underscore.
    EXPECT_EQ(added.value().id, QStringLiteral("command.pretty_json"));
    EXPECT_EQ(added.value().name, QStringLiteral("Pretty JSON"));

    const QList<TransformDefinition>& all = h.all.value();
    ASSERT_FALSE(all.isEmpty());
    const TransformDefinition& last = all.last();
    EXPECT_EQ(last.id, QStringLiteral("command.pretty_json"));
    EXPECT_EQ(last.category, TransformCategory::userCommands);
    EXPECT_TRUE(last.isCommand());
    EXPECT_TRUE(last.runsAsynchronously());
    EXPECT_FALSE(last.isAi);
    // The description is the program followed by its arguments, here "jq" and ".".
    EXPECT_EQ(last.description, QStringLiteral("jq ."));

    // Neither the name nor the id contains "jq", so a match shows that the search also reaches the
    // program.
    h.query.set(QStringLiteral("jq"));
    EXPECT_TRUE(idsOf(h.filtered.value()).contains(QStringLiteral("command.pretty_json")));

    // A second command of the same name is refused with the preferences' words;
    // another name gets its own id even when its slug is taken.
    EXPECT_EQ(h.commands.add(entered).error(), QStringLiteral("Another command is already called \"Pretty JSON\"."));
    // The name differs from "Pretty JSON" but gives the same slug, "pretty_json", so the id gets
    // "_2".
    entered.name = QStringLiteral("Pretty-JSON!");
    EXPECT_EQ(h.commands.add(entered).value().id, QStringLiteral("command.pretty_json_2"));

    // Renaming keeps the id (hotkeys and pins stay with it).
    UserCommand renamed = added.value();
    renamed.name = QStringLiteral("Format JSON");
    // The name has changed, so the command to replace can only be found by its id.
    ASSERT_TRUE(h.commands.update(renamed));
    EXPECT_EQ(h.commands.value().first().id, QStringLiteral("command.pretty_json"));
    EXPECT_EQ(h.commands.value().first().name, QStringLiteral("Format JSON"));

    EXPECT_TRUE(h.commands.remove(QStringLiteral("command.pretty_json")));
    // Removing an id that is no longer there reports false.
    EXPECT_FALSE(h.commands.remove(QStringLiteral("command.pretty_json")));
    // The whole id is compared, so the remaining "command.pretty_json_2" does not count as a
    // match.
    EXPECT_FALSE(idsOf(h.all.value()).contains(QStringLiteral("command.pretty_json")));
}

TEST_F(TransformProvidersTest, UserCommandsWrittenByAnotherProcessAreTakenOnReload) {
    // Opened before the other store writes, so it starts without the command.
    Holders app(path());
    UserCommand entered;
    entered.name = QStringLiteral("Upper");
    entered.program = QStringLiteral("tr");
    entered.arguments = {QStringLiteral("a-z"), QStringLiteral("A-Z")};
    {
        // The command line: a store of its own over the same file.
        PreferenceStore other(path());
        UserCommandsNotifier commands(other);
        ASSERT_TRUE(commands.add(entered));
        other.flush();
    }
    // The notifier does not follow the file by itself; the command appears only after the explicit
    // reload.
    EXPECT_TRUE(app.commands.value().isEmpty());
    app.commands.reloadFromFile();
    ASSERT_EQ(app.commands.value().size(), 1);
    EXPECT_TRUE(idsOf(app.all.value()).contains(QStringLiteral("command.upper")));

    // The application's next save of another setting keeps the command.
    app.settings.setTranslationLanguages({QStringLiteral("fr")});
    // This writes from the application's own store, which first learned of the command through the
    // reload.
    app.store.flush();
    PreferenceStore reread(path());
    EXPECT_EQ(userCommandsFromStoredText(reread.getString(QStringLiteral("user_commands")).value_or(QString())).size(),
              1);
}
