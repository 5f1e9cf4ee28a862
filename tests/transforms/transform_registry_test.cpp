/*
 * Pins down the built-in transforms: which ids the registry returns and in what order, the rules
 * their definitions keep, and how one that needs an argument turns it into a system prompt. Each
 * test asks a fresh TransformRegistry, so no state passes between them. The id list is written out
 * by hand, while the invariant checks walk whatever the registry returns and so cover a newly
 * registered transform at once.
 */
#include "transforms/transform_registry.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The catalogue order users see in the palette and in `tandry-text list`.
const QStringList kBuiltInIds = {
    "case.upper",
    "case.lower",
    "case.title",
    "case.sentence",
    "case.camel",
    "case.pascal",
    "case.snake",
    "case.kebab",
    "case.constant",
    "case.slugify",
    "format.trim",
    "format.remove_extra_spaces",
    "format.remove_blank_lines",
    "format.normalize_line_endings",
    "format.strip_html",
    "format.unwrap",
    "format.add_line_numbers",
    "format.remove_line_numbers",
    "format.sort_lines",
    "format.sort_lines_desc",
    "format.dedupe_lines",
    "format.reverse",
    "encoding.base64_encode",
    "encoding.base64_decode",
    "encoding.url_encode",
    "encoding.url_decode",
    "encoding.html_encode",
    "encoding.html_decode",
    "encoding.json_escape",
    "encoding.json_unescape",
    "encoding.unicode_escape",
    "encoding.unicode_unescape",
    "dev.json_format",
    "dev.json_minify",
    "dev.count",
    "dev.lorem_ipsum",
    "dev.extract_urls",
    "dev.extract_emails",
    "dev.csv_to_json",
    "dev.json_to_csv",
    "markdown.heading_increase",
    "markdown.heading_decrease",
    "markdown.strip",
    "tone.professional",
    "tone.casual",
    "tone.friendly",
    "tone.concise",
    "tone.formal",
    "tone.persuasive",
    "tone.humanize",
    "write.grammar",
    "write.proofread",
    "write.clarity",
    "write.rewrite",
    "write.expand",
    "write.simplify",
    "ai.summarize",
    "ai.bullets",
    "ai.extract_points",
    "ai.outline",
    "translate.other",
    "custom.instruction",
};

} // namespace

TEST(TransformRegistry, HoldsTheBuiltInsInCatalogueOrder) {
    QStringList ids;
    for (const TransformDefinition& transform : TransformRegistry().all())
        ids.append(transform.id);
    // List equality compares order as well as content, so a swapped, missing or repeated id fails
    // here.
    EXPECT_EQ(ids, kBuiltInIds);
    // The shipped catalogue's size is a product fact; every other test reads it from the registry.
    EXPECT_EQ(ids.size(), 62);
}

TEST(TransformRegistry, EveryDefinitionKeepsItsInvariants) {
    QSet<QString> seen;
    for (const TransformDefinition& t : TransformRegistry().all()) {
        // Adds the id to any failure in this pass, since the assertions below are the same for all
        // transforms.
        SCOPED_TRACE(t.id.toStdString());
        EXPECT_FALSE(seen.contains(t.id));
        seen.insert(t.id);
        EXPECT_FALSE(t.name.isEmpty());
        EXPECT_FALSE(t.description.isEmpty());
        EXPECT_EQ(transformCategoryIsAi(t.category), t.isAi);
        for (const QString& keyword : t.keywords)
            EXPECT_EQ(keyword, keyword.toLower());
        // A local transform works through apply alone: it has no prompt source and asks for no
        // argument.
        if (!t.isAi) {
            EXPECT_TRUE(bool(t.apply));
            EXPECT_FALSE(t.systemPrompt || t.promptBuilder || t.promptResolver || t.requiresArgument);
            EXPECT_FALSE(t.buildSystemPrompt().has_value());
        } else {
            EXPECT_FALSE(bool(t.apply));
            // Counts the prompt sources, of which an AI transform must have exactly one. A fixed
            // prompt without an argument gives 1 + 0 + 0; a builder with a required argument gives
            // 0 + 1 + 0. A fixed prompt beside a resolver would give 2, and a fixed prompt on a
            // transform that requires an argument counts as 0.
            const int ways = int(t.systemPrompt.has_value() && !t.requiresArgument) +
                             int(t.requiresArgument && bool(t.promptBuilder)) + int(bool(t.promptResolver));
            EXPECT_EQ(ways, 1);
        }
        EXPECT_EQ(t.argumentLabel.has_value(), t.requiresArgument);
        EXPECT_EQ(t.argumentHint.has_value(), t.requiresArgument);
        // Local transforms are checked too and must carry the standard tier.
        const bool light = t.id == u"write.grammar" || t.id == u"write.proofread";
        EXPECT_EQ(t.tier, light ? ModelTier::light : ModelTier::standard);
    }
}

TEST(TransformRegistry, ArgumentTransformsBuildTheirPromptFromTheArgument) {
    const QList<TransformDefinition> all = TransformRegistry().all();
    const std::optional<TransformDefinition> other = findTransform(all, QStringLiteral("translate.other"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->requiresArgument);
    // No argument builds the prompt from the empty text.
    EXPECT_EQ(other->buildSystemPrompt(), other->promptBuilder(QString()));
    // The argument goes in as typed, on a line of its own and followed by a full stop.
    EXPECT_TRUE(other->buildSystemPrompt(QStringLiteral("pig latin"))->contains(QStringLiteral("into\npig latin.")));
    EXPECT_FALSE(findTransform(all, QStringLiteral("no.such")).has_value());
}
