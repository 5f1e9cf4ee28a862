/*
 * Checks custom presets from single objects up to the stored list: writing and reading JSON,
 * copying with changes, equality and hashing, minting ids and collecting linked files. Reading is
 * strict about the id, name and instruction but lenient about the rest, so a bad tier or reference
 * file falls to a default while a missing name rejects the preset. The stored list applies that
 * per element, dropping the bad ones and keeping the others. Writing keeps a fixed key order, so
 * stored text can be compared exactly.
 */
#include "core/models/custom_preset.h"

#include <QDir>
#include <QHash>
#include <gtest/gtest.h>

namespace {

// A complete preset whose only variable part is the reference file, so tests can compare presets
// with and without one.
CustomPreset samplePreset(std::optional<QString> referenceFile = std::nullopt) {
    CustomPreset preset;
    preset.id = QStringLiteral("custom.preset.1700000000000000");
    preset.name = QStringLiteral("Email Reply");
    preset.instruction = QStringLiteral("Reply politely");
    preset.tier = ModelTier::advanced;
    preset.referenceFile = std::move(referenceFile);
    return preset;
}

} // namespace

TEST(CustomPreset, ToJsonKeepsKeyOrderAndLeavesOutMissingFile) {
    // Without a file the key is left out altogether, not written as null.
    EXPECT_EQ(samplePreset().toJson().dump(),
              R"({"id":"custom.preset.1700000000000000","name":"Email Reply","instruction":"Reply politely",)"
              R"("tier":"advanced"})");
    EXPECT_EQ(samplePreset(QStringLiteral("/home/u/glossary.md")).toJson().dump(),
              R"({"id":"custom.preset.1700000000000000","name":"Email Reply","instruction":"Reply politely",)"
              R"("tier":"advanced","referenceFile":"/home/u/glossary.md"})");
}

TEST(CustomPreset, JsonRoundTripKeepsEveryField) {
    // One preset has no file and the other a path with non-ASCII letters, so both the absent key
    // and the text encoding go through the round trip. The path is already absolute and tidy, so
    // reading does not alter it.
    for (const CustomPreset& preset : {samplePreset(), samplePreset(QString::fromUtf16(u"/home/u/Glossär 日本.md"))}) {
        const Result<CustomPreset> read = CustomPreset::fromJson(preset.toJson());
        ASSERT_TRUE(read.isOk());
        EXPECT_EQ(read.value(), preset);
    }
}

TEST(CustomPreset, FromJsonRejectsMissingOrEmptyRequiredTexts) {
    // The rejected inputs cover a missing key, an empty text, a value of the wrong type and JSON
    // that is not an object at all. They share one error text, so a caller cannot tell from it
    // which field was wrong.
    const char* const rejected[] = {
        R"({"name":"n","instruction":"i"})",
        R"({"id":"","name":"n","instruction":"i"})",
        R"({"id":"x","name":"","instruction":"i"})",
        R"({"id":"x","name":"n"})",
        R"({"id":"x","name":"n","instruction":7})",
        R"({"id":5,"name":"n","instruction":"i"})",
        R"(["id","name"])",
        R"(42)",
        R"(null)",
    };
    for (const char* text : rejected) {
        const Result<CustomPreset> read = CustomPreset::fromJson(nlohmann::ordered_json::parse(text));
        EXPECT_FALSE(read.isOk()) << text;
        EXPECT_EQ(read.error(), QStringLiteral("Invalid CustomPreset JSON")) << text;
    }
}

TEST(CustomPreset, FromJsonReadsTierExactlyAndFallsBackToStandard) {
    struct Case {
        const char* tierJson;
        ModelTier expected;
    };
    // The strings hold JSON source, so the inner quotes make a text and the bare 2 a number. Case
    // and spaces count: "Advanced" and " light" are unknown and give the standard tier. A null
    // pointer means that the key is left out.
    const Case cases[] = {
        {R"("light")", ModelTier::light},       {R"("standard")", ModelTier::standard},
        {R"("advanced")", ModelTier::advanced}, {R"("Advanced")", ModelTier::standard},
        {R"(" light")", ModelTier::standard},   {R"(2)", ModelTier::standard},
        {nullptr, ModelTier::standard},
    };
    for (const Case& c : cases) {
        nlohmann::ordered_json json = {{"id", "x"}, {"name", "n"}, {"instruction", "i"}};
        if (c.tierJson)
            json["tier"] = nlohmann::ordered_json::parse(c.tierJson);
        const Result<CustomPreset> read = CustomPreset::fromJson(json);
        ASSERT_TRUE(read.isOk());
        EXPECT_EQ(read.value().tier, c.expected) << (c.tierJson ? c.tierJson : "missing");
    }
}

TEST(CustomPreset, FromJsonTrimsReferenceFileAndTreatsBlankAsNone) {
    struct Case {
        const char* fileJson;
        std::optional<QString> expected;
    };
    // Surrounding blanks are cut, including the newline that the JSON escape turns into. What is
    // then empty counts as no file. A number or null is also read as no file, and the preset
    // itself is still accepted.
    const Case cases[] = {
        {R"("  /tmp/a.md \n")", QStringLiteral("/tmp/a.md")},
        {R"("/tmp/b.txt")", QStringLiteral("/tmp/b.txt")},
        {R"("   ")", std::nullopt},
        {R"("")", std::nullopt},
        {R"(17)", std::nullopt},
        {R"(null)", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        nlohmann::ordered_json json = {{"id", "x"}, {"name", "n"}, {"instruction", "i"}, {"tier", "light"}};
        if (c.fileJson)
            json["referenceFile"] = nlohmann::ordered_json::parse(c.fileJson);
        const Result<CustomPreset> read = CustomPreset::fromJson(json);
        ASSERT_TRUE(read.isOk());
        EXPECT_EQ(read.value().referenceFile, c.expected) << (c.fileJson ? c.fileJson : "missing");
    }
}

// Relative paths are resolved against the home folder, not the working directory, so the result
// does not depend on where the program was started.
TEST(CustomPreset, FromJsonMakesAHandWrittenReferenceFileAbsoluteFromTheHomeFolder) {
    const QString home = QDir::homePath();
    struct Case {
        const char* file;
        QString expected;
    };
    // A leading tilde and a bare relative path end up in the same place. " ./style.md " is trimmed
    // and loses its dot segment, and "/srv/docs/../style.md" collapses to "/srv/style.md".
    const Case cases[] = {
        {"~/notes/glossary.md", home + QStringLiteral("/notes/glossary.md")},
        {"notes/glossary.md", home + QStringLiteral("/notes/glossary.md")},
        {" ./style.md ", home + QStringLiteral("/style.md")},
        {"/srv/docs/../style.md", QStringLiteral("/srv/style.md")},
    };
    for (const Case& c : cases) {
        const nlohmann::ordered_json json = {
            {"id", "x"}, {"name", "n"}, {"instruction", "i"}, {"referenceFile", c.file}};
        const Result<CustomPreset> read = CustomPreset::fromJson(json);
        ASSERT_TRUE(read.isOk());
        EXPECT_EQ(read.value().referenceFile, c.expected) << c.file;
    }
}

TEST(CustomPreset, StoredTextWithALoneSurrogateEscapeKeepsItsPresets) {
    // The raw string passes the escape to the reader as written. It names the first half of a
    // surrogate pair with no second half, which the JSON parser refuses, and a plain parse would
    // lose the whole list. The half must become U+FFFD while both presets survive.
    const QList<CustomPreset> presets = customPresetsFromStoredText(QStringLiteral(
        R"([{"id":"a","name":"Smile \ud83d","instruction":"do a"},{"id":"b","name":"B","instruction":"b"}])"));
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[0].name, QString::fromUtf16(u"Smile \uFFFD"));
}

TEST(CustomPreset, CopyWithKeepsIdAndResolvesReferenceFile) {

    const CustomPreset linked = samplePreset(QStringLiteral("/old.md"));

    // Leaving out the file argument keeps the linked file; it does not clear it. That is why
    // clearing needs the separate flag used further down.
    const CustomPreset kept = linked.copyWith(QStringLiteral("New"), QStringLiteral("Do it"), ModelTier::light);
    EXPECT_EQ(kept.id, linked.id);
    EXPECT_EQ(kept.name, QStringLiteral("New"));
    EXPECT_EQ(kept.instruction, QStringLiteral("Do it"));
    EXPECT_EQ(kept.tier, ModelTier::light);
    EXPECT_EQ(kept.referenceFile, QStringLiteral("/old.md"));

    EXPECT_EQ(linked.copyWith(QStringLiteral("N"), QStringLiteral("I"), ModelTier::light, QStringLiteral("/new.md"))
                  .referenceFile,
              QStringLiteral("/new.md"));
    // Clearing wins over a path given at the same time.
    EXPECT_EQ(
        linked.copyWith(QStringLiteral("N"), QStringLiteral("I"), ModelTier::light, QStringLiteral("/new.md"), true)
            .referenceFile,
        std::nullopt);
    // The flag also clears when no new path is given, where the old one would otherwise be kept.
    EXPECT_EQ(
        linked.copyWith(QStringLiteral("N"), QStringLiteral("I"), ModelTier::light, std::nullopt, true).referenceFile,
        std::nullopt);
}

TEST(CustomPreset, EqualityAndHashCoverAllFields) {
    const CustomPreset base = samplePreset(QStringLiteral("/a.md"));
    EXPECT_EQ(qHash(base), qHash(samplePreset(QStringLiteral("/a.md"))));

    CustomPreset otherFile = base;
    otherFile.referenceFile = std::nullopt;
    CustomPreset otherTier = base;
    otherTier.tier = ModelTier::light;
    CustomPreset otherInstruction = base;
    otherInstruction.instruction += QLatin1Char('!');
    // Each variant differs from the base in exactly one field, so a comparison that skipped that
    // field would fail here.
    for (const CustomPreset& other : {otherFile, otherTier, otherInstruction})
        EXPECT_NE(other, base);

    // Four presets go in, but the separately built copy equals the base, so three remain. This
    // needs equal presets to have equal hashes as well.
    QSet<CustomPreset> set{base, samplePreset(QStringLiteral("/a.md")), otherFile, otherTier};
    EXPECT_EQ(set.size(), 3);
}

TEST(CustomPreset, MintingAppendsCounterOnClash) {
    const qint64 now = 1718000000123456;
    EXPECT_EQ(mintCustomPresetId({}, now), QStringLiteral("custom.preset.1718000000123456"));

    // Two presets created within the same microsecond.
    QSet<QString> ids;
    // Minting does not record the id it returns; the caller has to add it to the set before asking
    // again. With an unchanged clock the plain id comes first, then the suffixes .2 and .3.
    const QString first = mintCustomPresetId(ids, now);
    ids.insert(first);
    const QString second = mintCustomPresetId(ids, now);
    ids.insert(second);
    EXPECT_EQ(first, QStringLiteral("custom.preset.1718000000123456"));
    EXPECT_EQ(second, QStringLiteral("custom.preset.1718000000123456.2"));
    EXPECT_EQ(mintCustomPresetId(ids, now), QStringLiteral("custom.preset.1718000000123456.3"));

    // The first free suffix is used, even when a later one is taken.
    const QSet<QString> gap{QStringLiteral("custom.preset.5"), QStringLiteral("custom.preset.5.3")};
    // Here the plain id and .3 are taken, so .2 is the first candidate that is free.
    EXPECT_EQ(mintCustomPresetId(gap, 5), QStringLiteral("custom.preset.5.2"));
}

TEST(CustomPreset, StoredTextSkipsBadElementsAndToleratesGarbage) {
    // The second element has an empty name and the third is not an object. Both are skipped
    // without costing the first one.
    const QString mixed = QStringLiteral(R"([{"id":"a","name":"A","instruction":"do a","tier":"light"},)"
                                         R"({"id":"b","name":"","instruction":"do b"},42])");
    const QList<CustomPreset> presets = customPresetsFromStoredText(mixed);
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets[0].id, QStringLiteral("a"));
    EXPECT_EQ(presets[0].tier, ModelTier::light);

    // Among these are an object instead of an array, an array cut short and a JSON text that
    // merely contains brackets. Each gives an empty list instead of an error.
    for (const QString& garbage : {QString(), QStringLiteral("{\"id\":\"a\"}"), QStringLiteral("[{"),
                                   QStringLiteral("not json"), QStringLiteral("\"[]\""), QStringLiteral("[]")})
        EXPECT_TRUE(customPresetsFromStoredText(garbage).isEmpty()) << garbage.toStdString();
}

TEST(CustomPreset, StoredTextIsCompactArrayInListOrderAndReadsBack) {
    CustomPreset second = samplePreset(QStringLiteral("/x/ref.md"));
    second.id = QStringLiteral("custom.preset.2");
    // The quotes have to be escaped in the stored text, while the accented letter is written as it
    // is and not as an escape.
    second.name = QString::fromUtf16(u"Café \"quoted\"");
    const QList<CustomPreset> presets{samplePreset(), second};

    const QString stored = customPresetsToStoredText(presets);
    EXPECT_EQ(stored, QString::fromUtf16(u"[{\"id\":\"custom.preset.1700000000000000\",\"name\":\"Email Reply\","
                                         u"\"instruction\":\"Reply politely\",\"tier\":\"advanced\"},"
                                         u"{\"id\":\"custom.preset.2\",\"name\":\"Café \\\"quoted\\\"\","
                                         u"\"instruction\":\"Reply politely\",\"tier\":\"advanced\","
                                         u"\"referenceFile\":\"/x/ref.md\"}]"));
    EXPECT_EQ(customPresetsFromStoredText(stored), presets);
    // An empty list is written as an empty array, which reads back as no presets.
    EXPECT_EQ(customPresetsToStoredText({}), QStringLiteral("[]"));
}

TEST(CustomPreset, LinkedReferenceFilesAreDistinctInFirstAppearanceOrder) {
    QList<CustomPreset> presets;
    for (const std::optional<QString>& file :
         {std::optional<QString>(QStringLiteral("/b.md")), std::optional<QString>(),
          std::optional<QString>(QStringLiteral("/a.md")), std::optional<QString>(QStringLiteral("/b.md"))})
        presets.append(samplePreset(file));
    // The files were added as b, none, a, b. The preset without a file adds nothing and the
    // repeated b keeps its first place, so the order is not alphabetical.
    EXPECT_EQ(linkedReferenceFiles(presets), (QStringList{QStringLiteral("/b.md"), QStringLiteral("/a.md")}));
    EXPECT_TRUE(linkedReferenceFiles({samplePreset()}).isEmpty());
}
