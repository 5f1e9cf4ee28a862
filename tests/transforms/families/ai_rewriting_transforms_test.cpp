/*
 * Pins down the entries and system prompts of the tone, writing and structure families by
 * comparing them with literal tables. The tests look at the definitions, at the strings
 * buildSystemPrompt returns and at the first search hit; none of them asks for an actual rewrite.
 * Small helpers join the three families into one list, find an entry by id and hand back its
 * prompt. Two constants hold the closing text that prompts of a family share, so most prompts are
 * checked as opening, one space, tail. Between them the three prompt tests compare all 17 prompts
 * in full, so rewording a prompt means editing its expected text here as well.
 */
#include "transforms/families/ai_rewriting_transforms.h"

#include "support/printers.h"

#include "transforms/transform_search.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts.
namespace {

// Joins the families in the order tone, writing, structure and builds a new list on each call.
// That makes 7 + 6 + 4 = 17 entries, the number the table in NamesDescriptionsAndKeywords has to
// match.
QList<TransformDefinition> allRewritingTransforms() {
    return toneTransforms() + writingTransforms() + structureTransforms();
}

// Walks the list from the front and stops at the first match, so a second entry with the same id
// would stay hidden. The result is a copy because the list is a temporary that dies with the loop;
// a pointer or reference into it would dangle.
std::optional<TransformDefinition> byId(const QString& id) {
    for (const TransformDefinition& definition : allRewritingTransforms()) {
        if (definition.id == id)
            return definition;
    }
    // An unknown id is reported as an empty optional, which leaves it to the caller to decide how
    // the test fails.
    return std::nullopt;
}

// Keeps two failures apart: an id that is not in the list records a test failure and gives an
// empty string, while an entry that yields no prompt gives the marker text "<no prompt>", which
// then shows up in the caller's comparison.
QString promptOf(const char* id) {
    const std::optional<TransformDefinition> definition = byId(QString::fromUtf8(id));
    if (!definition) {
        // ADD_FAILURE marks the test as failed and carries on. The ASSERT macros return without a
        // value, so they would not compile in a function that returns a QString.
        ADD_FAILURE() << "no transform " << id;
        return {};
    }
    return definition->buildSystemPrompt().value_or(QStringLiteral("<no prompt>"));
}

// Begins without a space, so whoever joins it to an opening must supply the separator. The two \n
// are part of the expected text and sit at fixed words; moving one breaks every comparison that
// uses this tail.
const QString kToneTail = QStringLiteral(
    "Preserve the original meaning, facts, and language. Keep roughly the same\nlength unless the tone demands "
    "otherwise. Return only the rewritten text — no\npreamble, no commentary, no quotation marks, and no Markdown "
    "code fences.");

// Differs from the tone tail in wording: it asks to keep the author's voice and says nothing about
// length, which suits a family that also holds write.expand.
const QString kWritingTail = QStringLiteral(
    "Preserve the author's meaning, voice, and language. Return only the resulting\ntext — no preamble, no "
    "commentary, no quotation marks, and no Markdown code\nfences.");

// Checks the traits that all entries of a family share, then the order of the ids. The names and
// texts that differ per entry are left to the next test.
TEST(AiRewritingTransforms, FamiliesListTheirEntriesInOrderWithTierAndCategory) {
    struct Family {
        const QList<TransformDefinition>& transforms;
        TransformCategory category;
        QStringList ids;
    };
    const Family families[] = {
        {toneTransforms(),
         TransformCategory::toneStyle,
         {"tone.professional", "tone.casual", "tone.friendly", "tone.concise", "tone.formal", "tone.persuasive",
          "tone.humanize"}},
        {writingTransforms(),
         TransformCategory::writingAssistance,
         {"write.grammar", "write.proofread", "write.clarity", "write.rewrite", "write.expand", "write.simplify"}},
        {structureTransforms(),
         TransformCategory::structure,
         {"ai.summarize", "ai.bullets", "ai.extract_points", "ai.outline"}},
    };
    // The only two entries expected on the light tier; any other id in the three families must be
    // on the standard one.
    const QStringList lightTier = {"write.grammar", "write.proofread"};
    for (const Family& family : families) {
        // Collected in catalogue order and compared as a whole after the inner loop, so a missing,
        // extra or swapped entry fails even though the loop itself looks at whatever is there.
        QStringList ids;
        for (const TransformDefinition& definition : family.transforms) {
            SCOPED_TRACE(definition.id.toStdString());
            ids.append(definition.id);
            EXPECT_EQ(definition.category, family.category);
            EXPECT_TRUE(definition.isAi);
            EXPECT_FALSE(definition.requiresArgument);
            EXPECT_FALSE(definition.argumentLabel.has_value());
            EXPECT_FALSE(definition.argumentHint.has_value());
            // The builder, the resolver and the local function must all be unset, which leaves the
            // fixed systemPrompt as the one source of text among these four members.
            EXPECT_FALSE(bool(definition.promptBuilder));
            EXPECT_FALSE(bool(definition.promptResolver));
            EXPECT_FALSE(bool(definition.apply));
            EXPECT_EQ(definition.tier, lightTier.contains(definition.id) ? ModelTier::light : ModelTier::standard);
            // Must be an ASSERT, since the next check dereferences the optional. When it fails the
            // whole test ends, and the remaining families are not looked at.
            ASSERT_TRUE(definition.systemPrompt.has_value());
            // No stray whitespace around any prompt.
            EXPECT_EQ(definition.systemPrompt->trimmed(), *definition.systemPrompt);
        }
        EXPECT_EQ(ids, family.ids);
    }
}

// Compares the texts a user sees and the search keywords, entry by entry. Keyword lists are
// compared exactly, so a changed order fails as well as a changed word.
TEST(AiRewritingTransforms, NamesDescriptionsAndKeywords) {
    struct Expected {
        const char* id;
        const char* name;
        const char* description;
        QStringList keywords;
    };
    const Expected expected[] = {
        {"tone.professional",
         "Make Professional",
         "Rewrite in a polished, professional tone",
         {"professional", "business", "work", "polished"}},
        {"tone.casual",
         "Make Casual",
         "Rewrite in a relaxed, conversational tone",
         {"casual", "relaxed", "informal", "conversational"}},
        {"tone.friendly",
         "Make Friendly",
         "Rewrite in a warm, friendly tone",
         {"friendly", "warm", "approachable", "kind"}},
        {"tone.concise",
         "Make Concise",
         "Tighten the text without losing meaning",
         {"concise", "tighten", "shorter", "trim", "brief"}},
        {"tone.formal", "Make Formal", "Rewrite in a formal tone", {"formal", "official", "serious"}},
        {"tone.persuasive",
         "Make Persuasive",
         "Rewrite to be more compelling and persuasive",
         {"persuasive", "compelling", "convincing", "sell"}},
        {"tone.humanize",
         "Humanize",
         "Make AI-generated text read as human-written",
         {"humanize", "human", "ai", "natural", "em-dash", "tells", "detector"}},
        {"write.grammar",
         "Fix Grammar & Spelling",
         "Correct grammar, spelling, and punctuation",
         {"grammar", "spelling", "spellcheck", "fix", "correct", "typos"}},
        {"write.proofread",
         "Proofread",
         "Polish grammar, punctuation, and word choice",
         {"proofread", "polish", "review", "edit", "clean up"}},
        {"write.clarity",
         "Improve Clarity",
         "Make the text clearer and easier to follow",
         {"clarity", "clear", "readable", "understandable"}},
        {"write.rewrite",
         "Rewrite",
         "General-purpose improvement of the writing",
         {"rewrite", "improve", "better", "rework"}},
        {"write.expand",
         "Expand",
         "Elaborate on the key points with more detail",
         {"expand", "elaborate", "lengthen", "detail", "flesh out"}},
        {"write.simplify",
         "Simplify",
         "Reduce complexity and use plainer language",
         {"simplify", "plain", "simpler", "eli5", "easy"}},
        {"ai.summarize",
         "Summarize",
         "Condense the text into a short summary",
         {"summary", "tldr", "shorten", "condense", "brief", "gist"}},
        {"ai.bullets",
         "Convert to Bullet Points",
         "Rewrite the text as a concise bulleted list",
         {"bullets", "bullet points", "list", "points"}},
        {"ai.extract_points",
         "Extract Key Points",
         "Pull out the most important points from the text",
         {"key points", "takeaways", "highlights", "extract", "main"}},
        {"ai.outline",
         "Create Outline",
         "Reorganize the text into a hierarchical outline",
         {"outline", "structure", "hierarchy", "sections", "headings"}},
    };
    // Together with the lookups below this proves a one-to-one match: 17 distinct ids, each found
    // in a list of 17, leave no room for an unlisted or duplicate entry. The cast makes both sides
    // signed, as size() returns a qsizetype and std::size a size_t.
    ASSERT_EQ(allRewritingTransforms().size(), qsizetype(std::size(expected)));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const std::optional<TransformDefinition> definition = byId(QString::fromUtf8(e.id));
        // Stops the test at the first missing id, because the checks after it read through the
        // optional.
        ASSERT_TRUE(definition.has_value());
        EXPECT_EQ(definition->name, QString::fromUtf8(e.name));
        EXPECT_EQ(definition->description, QString::fromUtf8(e.description));
        EXPECT_EQ(definition->keywords, e.keywords);
    }
}

// Spells out one prompt by hand, with the separating space at the end of the opening, so the way
// the parts are joined is checked apart from the loop in the next test.
TEST(AiRewritingTransforms, ProfessionalPromptIsOpeningBlankAndToneTail) {
    const QString prompt = promptOf("tone.professional");
    EXPECT_EQ(prompt, QStringLiteral("Rewrite the user's text in a polished, professional tone suitable for a "
                                     "workplace or business context. ") +
                          kToneTail);
    // Both line breaks come from the tail. The opening has none and is followed by a space, so a
    // count of 3 would mean that the parts were joined by a line break.
    EXPECT_EQ(prompt.count(u'\n'), 2);
}

TEST(AiRewritingTransforms, OpeningsAreFollowedByTheirFamilyTail) {
    struct Case {
        const char* id;
        const char* opening;
        // Refers to one of the two namespace constants, which outlive the table; no text is copied
        // per row.
        const QString& tail;
    };
    const Case cases[] = {
        {"tone.casual", "Rewrite the user's text in a relaxed, casual, conversational tone, as if talking to a friend.",
         kToneTail},
        {"tone.friendly", "Rewrite the user's text in a warm, friendly, approachable tone while staying genuine.",
         kToneTail},
        {"tone.concise",
         "Rewrite the user's text to be as concise as possible — remove redundancy and filler while keeping every "
         "substantive point.",
         kToneTail},
        {"tone.formal",
         "Rewrite the user's text in a formal tone: full words instead of contractions, precise vocabulary, and a "
         "measured register.",
         kToneTail},
        {"tone.persuasive",
         "Rewrite the user's text to be more persuasive and compelling — lead with the strongest point and use "
         "confident, motivating language, without overstating or inventing claims.",
         kToneTail},
        {"write.grammar",
         "Correct grammar, spelling, and punctuation errors in the user's text. Make the minimum changes needed for "
         "correctness — do not rephrase, restructure, or change the style.",
         kWritingTail},
        {"write.proofread",
         "Proofread the user's text: fix grammar, spelling, punctuation, and awkward word choices, and improve "
         "consistency. Keep edits light and preserve the original structure and intent.",
         kWritingTail},
        {"write.clarity",
         "Rewrite the user's text to be clearer and easier to follow: untangle convoluted sentences, fix ambiguity, "
         "and improve flow, without changing the substance.",
         kWritingTail},
        {"write.rewrite",
         "Rewrite the user's text to improve it overall — clarity, flow, word choice, and impact — while keeping the "
         "same meaning and intent.",
         kWritingTail},
        {"write.expand",
         "Expand the user's text: elaborate on the key points with relevant detail, explanation, and examples that "
         "follow naturally from the source. Do not invent facts or contradict the original.",
         kWritingTail},
        {"write.simplify",
         "Simplify the user's text: use plainer language, shorter sentences, and fewer jargon terms so it's easy to "
         "understand, while keeping the essential meaning.",
         kWritingTail},
    };
    // A mistyped id fails twice, once in promptOf and once here against the empty string. Some
    // openings contain an em-dash typed directly into a narrow literal, so fromUtf8 decodes them
    // properly only if the compiler stores such literals as UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(promptOf(c.id), QString::fromUtf8(c.opening) + u' ' + c.tail) << c.id;
}

// Checks the prompts that do not fit the opening-and-tail table, either because they hold their
// own line breaks and quotes or because they carry a closing of their own.
TEST(AiRewritingTransforms, WholePromptsWithQuotesAndLineBreaks) {
    // Non-ASCII characters are written as UTF-8 bytes, for example \xE2\x80\x94 for an em-dash. A
    // hex escape swallows all hex digits that follow it, so when editing, split the literal if the
    // next character is 0-9 or a-f. This prompt still ends in the tone tail, after the space that
    // closes its last sentence.
    EXPECT_EQ(promptOf("tone.humanize"),
              QString::fromUtf8(
                  "Rewrite the user's text so it reads as natural human writing rather than\nAI-generated text, "
                  "without changing what it says. Specifically:\n- Replace em-dashes (\xE2\x80\x94) with commas, "
                  "periods, parentheses, semicolon, or a\n  colon as the sentence calls for.\n- Remove or reword "
                  "common AI tells and clich\xC3\xA9s (e.g. \"Here's the kicker\",\n  \"What nobody talks about:\", "
                  "\"belt and suspenders\", \"it's worth noting\",\n  \"in today's fast-paced world\", \"delve "
                  "into\", \"navigating the landscape\",\n  \"game-changer\", and rigid \"not only\xE2\x80\xA6 but "
                  "also\" / rule-of-three constructions).\n- Vary sentence length and rhythm, allow contractions, "
                  "and cut filler, hedging,\n  and empty intro/outro sentences.\nKeep it natural and unembellished, "
                  "and do not make it sound more formal or more\nenthusiastic. ") +
                  kToneTail);
    // The four structure prompts use neither tail. Each ends in its own "Return only" paragraph
    // after a blank line, so a change to the shared tails does not touch them.
    EXPECT_EQ(promptOf("ai.summarize"),
              QString::fromUtf8(
                  "You are a precise summarization assistant. Summarize the user's text into a\nconcise summary of at "
                  "most three sentences that captures the key points and\nintent. Preserve the original language. "
                  "Do not add information that is not in\nthe source text.\n\nReturn only the summary itself "
                  "\xE2\x80\x94 no preamble, no labels, no quotation marks,\nand no Markdown code fences."));
    EXPECT_EQ(promptOf("ai.bullets"),
              QString::fromUtf8(
                  "You convert prose into a clear, scannable bulleted list. Extract the distinct\nideas from the "
                  "user's text and present each as its own bullet, using \"- \" as\nthe bullet marker. Keep each "
                  "bullet concise, preserve the original meaning and\nlanguage, and order bullets to follow the "
                  "source. Do not invent content.\n\nReturn only the bulleted list \xE2\x80\x94 no heading, no "
                  "preamble, and no Markdown code\nfences."));
    // Orders its bullets by importance, whereas ai.bullets follows the source. The two prompts
    // look alike, so take care not to merge their wording.
    EXPECT_EQ(promptOf("ai.extract_points"),
              QString::fromUtf8(
                  "You extract the key points from the user's text. Identify the most important\nfacts, decisions, "
                  "or takeaways and present them as a short bulleted list using\n\"- \" as the bullet marker "
                  "\xE2\x80\x94 strongest/most important first. Be faithful to the\nsource; do not add or infer "
                  "information that isn't there. Preserve the original\nlanguage.\n\nReturn only the bulleted list "
                  "of key points \xE2\x80\x94 no preamble and no Markdown code\nfences."));
    EXPECT_EQ(promptOf("ai.outline"),
              QString::fromUtf8(
                  "You turn the user's text into a hierarchical outline. Group related ideas under\ntop-level points "
                  "and nest supporting details beneath them. Use \"- \" for each\nitem and two-space indentation per "
                  "level of nesting. Keep items terse, preserve\nthe original meaning and language, and don't invent "
                  "content.\n\nReturn only the outline \xE2\x80\x94 no preamble and no Markdown code fences."));
}

// The three queries appear in the keywords of their transforms but not in the id, name or
// description, so a hit depends on more than those visible texts.
TEST(AiRewritingTransforms, SearchFindsTransformsByKeyword) {
    struct Case {
        const char* query;
        const char* firstId;
    };
    const Case cases[] = {{"tldr", "ai.summarize"}, {"em-dash", "tone.humanize"}, {"eli5", "write.simplify"}};
    for (const Case& c : cases) {
        const QList<TransformDefinition> found = searchTransforms(allRewritingTransforms(), QString::fromUtf8(c.query));
        // An ASSERT because first() must not be called on an empty list.
        ASSERT_FALSE(found.isEmpty()) << c.query;
        // Only the top hit is fixed; further results may follow it in any order.
        EXPECT_EQ(found.first().id, QString::fromUtf8(c.firstId)) << c.query;
    }
}

} // namespace
