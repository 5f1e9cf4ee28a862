/*
 * Checks the price catalogue without network or cache: parsing the stored envelope, trimming the
 * public feed, looking up rates, estimating costs and formatting labels. Feed text passes through
 * trimPricingFeedJson, whose output is the "providers" part of an envelope. parseEnvelope turns an
 * envelope into a table, and replaceAll or mergeRates puts rates into a catalogue. Rates are
 * dollars per million tokens, input first, then output. Providers are stored under pricing ids
 * that can differ from the enum names, such as "google" for gemini and "xai" for grok.
 */
#include "ai/pricing/pricing_catalog.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Gives an empty string when the file can't be opened, so callers must check for that before using
// the text.
QString readSourceFile(const QString& relativePath) {
    QFile file(QStringLiteral(TANDRY_SOURCE_DIR) + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// A feed in the public catalogue's layout, with the noise the real one may carry.
const char* const kSampleFeed = R"({
  "openai": {"id": "openai", "name": "OpenAI", "models": {
    "gpt-4.1": {"id": "gpt-4.1", "limit": {"context": 1047576}, "cost": {"input": 2, "output": 8, "cache_read": 0.5}},
    "gpt-4o-mini": {"cost": {"input": 0.15, "output": 0.6}},
    "only-in": {"cost": {"input": 3}},
    "text-out": {"cost": {"input": "3", "output": 4}},
    "no-numbers": {"cost": {"input": "3", "output": null}},
    "no-cost": {"id": "no-cost"},
    "cost-array": {"cost": [1, 2]},
    "not-object": 5
  }},
  "lmstudio": {"id": "lmstudio", "name": "LM Studio"},
  "broken-models": {"models": []},
  "all-unpriced": {"models": {"auto": {"id": "auto"}}},
  "scalar-provider": "x"
})";

TEST(PricingCatalogTest, ShippedCopyParsesEveryPricingIdWithKnownPrices) {
    const QString text = readSourceFile(QStringLiteral("assets/model_pricing.json"));
    ASSERT_FALSE(text.isEmpty());
    const PricingTable table = PricingCatalog::parseEnvelope(text);
    // The table's keys come out sorted, so this list is alphabetical whatever the order in the
    // file.
    EXPECT_EQ(table.keys(), (QStringList{"anthropic", "google", "openai", "openrouter", "xai"}));
    // These counts mirror the shipped JSON and have to be updated together with it.
    EXPECT_EQ(table.value("openai").size(), 47);
    EXPECT_EQ(table.value("anthropic").size(), 24);
    EXPECT_EQ(table.value("google").size(), 20);
    EXPECT_EQ(table.value("xai").size(), 5);
    EXPECT_EQ(table.value("openrouter").size(), 333);
    EXPECT_EQ(table.value("openai").value("gpt-4.1"), (ModelRate{2, 8}));
    EXPECT_EQ(table.value("openai").value("gpt-4o-mini"), (ModelRate{0.15, 0.6}));

    PricingCatalog catalog;
    catalog.replaceAll(table);
    // 1500 input tokens at $2 per million are 0.003 and 500 output tokens at $8 are 0.004, which
    // makes 0.007.
    EXPECT_DOUBLE_EQ(catalog.estimateCost(AiProvider::openai, "gpt-4.1", 1500, 500), 0.007);
    // Takes whichever model sorts first, so the check doesn't depend on a particular name. It
    // shows that gemini is looked up under "google".
    EXPECT_TRUE(catalog.isCostTracked(AiProvider::gemini, table.value("google").firstKey()));
}

TEST(PricingCatalogTest, EnvelopeEntriesAreSkippedOrCompletedPerField) {
    const PricingTable table = PricingCatalog::parseEnvelope(QStringLiteral(R"({
        "meta": {"source": "x"},
        "providers": {
          "openai": {"only-in": {"in": 3}, "only-out": {"out": 1.5}, "text-in": {"in": "3"},
                     "both": {"in": 0, "out": 0}, "array": [1], "number": 4},
          "empty": {},
          "all-skipped": {"a": {"in": "1", "out": "2"}},
          "scalar": 7
        }})"));
    // One usable number is enough to keep a model. "text-in" has none, and "empty", "all-skipped"
    // and "scalar" end up without models, so the providers themselves disappear.
    ASSERT_EQ(table.keys(), QStringList{"openai"});
    // Indexing a const QMap returns a copy, and binding it to a const reference keeps that copy
    // alive to the end of the test.
    const ModelRateMap& openai = table["openai"];
    EXPECT_EQ(openai.keys(), (QStringList{"both", "only-in", "only-out"}));
    EXPECT_EQ(openai.value("only-in"), (ModelRate{3, 0}));
    EXPECT_EQ(openai.value("only-out"), (ModelRate{0, 1.5}));
    // Zero is a real price and not the same as a missing one, so this model stays.
    EXPECT_EQ(openai.value("both"), (ModelRate{0, 0}));
}

TEST(PricingCatalogTest, UnreadableEnvelopesGiveAnEmptyTable) {
    // Parsing reports no error: a caller sees an empty table for broken text and for valid JSON of
    // the wrong shape alike. The last entry holds a proper price under "provider" instead of
    // "providers", so only the key makes it fail.
    const char* const texts[] = {
        "",
        "not json",
        "{\"providers\": {",
        "[]",
        "42",
        "{}",
        "{\"providers\": []}",
        "{\"providers\": \"openai\"}",
        "{\"meta\": {}, \"provider\": {\"openai\": {\"a\": {\"in\": 1, \"out\": 2}}}}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(PricingCatalog::parseEnvelope(QString::fromUtf8(text)).isEmpty());
    }
}

TEST(PricingCatalogTest, EstimateCostFollowsProviderAndModelMatching) {
    PricingCatalog catalog;
    // gpt-4.1 is listed twice at different prices, which makes it ambiguous for a provider that
    // has no pricing id of its own.
    catalog.replaceAll({{"openai", {{"gpt-4.1", {2, 8}}}},
                        {"openrouter", {{"gpt-4.1", {2.5, 9}}, {"only-router", {1, 2}}}},
                        {"google", {{"gemini-x", {0.1, 0.4}}}}});
    struct Case {
        AiProvider provider;
        const char* model;
        qint64 in;
        qint64 out;
        double cost;
        bool tracked;
    };
    // A cost of 0 has two meanings, told apart by the last field. With true the use costs nothing,
    // as with a local provider or a blank model; with false the price is unknown.
    // AiProvider::other searches all pricing ids but accepts a model only if a single one lists
    // it: only-router gives 2 × $1 + 1 × $2 = $4.
    const Case cases[] = {
        {AiProvider::openai, "gpt-4.1", 1500, 500, 0.007, true},
        {AiProvider::openai, "GPT-4.1", 1500, 500, 0, false},      // case-sensitive
        {AiProvider::openai, "only-router", 1000000, 0, 0, false}, // no borrowing for named vendors
        {AiProvider::gemini, "gemini-x", 1000000, 1000000, 0.5, true},
        {AiProvider::ollama, "gpt-4.1", 1500, 500, 0, true},
        {AiProvider::lmstudio, "anything", 10, 10, 0, true},
        {AiProvider::other, "gpt-4.1", 1500, 500, 0, false}, // priced under two pricing ids
        {AiProvider::other, "only-router", 2000000, 1000000, 4, true},
        {AiProvider::other, "unknown", 5, 5, 0, false},
        {AiProvider::anthropic, "  \t", 1000, 1000, 0, true}, // nothing chosen yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " / " + aiProviderKey(c.provider).toStdString());
        // Allows the few units of rounding error that decimal prices bring. The last check of the
        // test compares exactly.
        EXPECT_DOUBLE_EQ(catalog.estimateCost(c.provider, c.model, c.in, c.out), c.cost);
        EXPECT_EQ(catalog.isCostTracked(c.provider, c.model), c.tracked);
    }
    // Exactly the formula, not a rounded figure.
    EXPECT_EQ(catalog.estimateCost(AiProvider::openai, "gpt-4.1", 1500, 500),
              (1500 / 1000000.0) * 2 + (500 / 1000000.0) * 8);
}

TEST(PricingCatalogTest, MergeAddsAndReplacesAndReplaceAllDropsMergedRates) {
    PricingCatalog catalog;
    QSignalSpy spy(&catalog, &PricingCatalog::changed);
    // Merging nothing sends no signal and must not leave an empty "xai" entry behind.
    catalog.mergeRates(AiProvider::grok, {});
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(catalog.rates().isEmpty());

    catalog.mergeRates(AiProvider::grok, {{"grok-4", {3, 15}}});
    // A merge works model by model: grok-4 gets its new price, grok-mini is added, and a model not
    // named in the call would keep its rate.
    catalog.mergeRates(AiProvider::grok, {{"grok-4", {2, 10}}, {"grok-mini", {0.3, 0.5}}});
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(catalog.rates().keys(), QStringList{"xai"});
    EXPECT_EQ(catalog.rateFor(AiProvider::grok, "grok-4"), (ModelRate{2, 10}));
    EXPECT_EQ(catalog.rateFor(AiProvider::grok, "grok-mini"), (ModelRate{0.3, 0.5}));

    catalog.replaceAll({{"openai", {{"gpt-4.1", {2, 8}}}}});
    EXPECT_EQ(spy.count(), 3);
    // Merged rates live in the same table, so a full replacement drops them. Whoever needs them
    // afterwards has to merge them again.
    EXPECT_FALSE(catalog.rateFor(AiProvider::grok, "grok-4").has_value());
    catalog.replaceAll({});
    // Unlike an empty merge, replacing with an empty table does signal, as it can clear existing
    // rates.
    EXPECT_EQ(spy.count(), 4);
    EXPECT_TRUE(catalog.rates().isEmpty());
}

TEST(PricingCatalogTest, ImageRatesComeFromTheFixedTable) {
    // Left empty on purpose: image prices don't depend on replaceAll or mergeRates.
    PricingCatalog catalog;
    EXPECT_EQ(catalog.imageRateFor(AiProvider::gemini, "gemini-3.1-flash-image"), ImageRate{0.039});
    EXPECT_EQ(catalog.imageRateFor(AiProvider::gemini, "gemini-3-pro-image-preview"), ImageRate{0.134});
    EXPECT_EQ(catalog.imageRateFor(AiProvider::gemini, "gemini-3.1-flash-lite-image"), ImageRate{0.02});
    EXPECT_FALSE(catalog.imageRateFor(AiProvider::openai, "gemini-3.1-flash-image").has_value());
    // For token prices this provider searches every pricing id; for images there is no such
    // search, so a known model name alone isn't enough.
    EXPECT_FALSE(catalog.imageRateFor(AiProvider::other, "gemini-3.1-flash-image").has_value());
    EXPECT_TRUE(catalog.isImageCostTracked(AiProvider::gemini, "gemini-2.5-flash-image"));
    // Local providers and a blank model count as tracked here too, even though no image rate
    // exists for them.
    EXPECT_TRUE(catalog.isImageCostTracked(AiProvider::ollama, "whatever"));
    EXPECT_TRUE(catalog.isImageCostTracked(AiProvider::openai, " "));
    EXPECT_FALSE(catalog.isImageCostTracked(AiProvider::openai, "dall-e-3"));
}

TEST(PricingCatalogTest, LabelsTrimZerosAndSwitchPrecisionBelowATenth) {
    // From 0.1 upwards there are two decimals, below that four, and then trailing zeros go. So
    // 1.999 rounds to 2.00 and shows as $2, while 0.09999 rounds to 0.1000 and shows as $0.1.
    // 0.125 is an exact tie in binary and has to round up to 0.13, where rounding half to even
    // would give 0.12.
    const std::pair<double, const char*> money[] = {
        {2.5, "$2.5"}, {10, "$10"}, {0.15, "$0.15"}, {0.075, "$0.075"}, {0.00012, "$0.0001"},
        {0.1, "$0.1"}, {0, "$0"},   {1.999, "$2"},   {0.125, "$0.13"},  {0.09999, "$0.1"},
    };
    for (const auto& [value, text] : money) {
        SCOPED_TRACE(value);
        EXPECT_EQ(formatPricingMoney(value), QString::fromLatin1(text));
    }
    // "Free" needs both prices to be zero. With only one at zero the pair is written out, as two
    // lines below.
    EXPECT_EQ((ModelRate{0, 0}).label(), "Free");
    EXPECT_EQ((ModelRate{0.15, 0.6}).label(), "$0.15 / $0.6");
    EXPECT_EQ((ModelRate{0, 8}).label(), "$0 / $8");
    EXPECT_EQ((ImageRate{0.039}).label(), "$0.039 / image");
    EXPECT_EQ((ImageRate{0.02}).label(), "$0.02 / image");
    EXPECT_EQ((ImageRate{1}).label(), "$1 / image");
}

TEST(PricingCatalogTest, NegativePricesAreRejectedSoNoCostIsNegative) {
    // From the cached envelope, the trimmed feed and model discovery alike.
    const PricingTable table = PricingCatalog::parseEnvelope(QStringLiteral(R"({"providers": {"openai": {
        "refund": {"in": -3, "out": 1}, "half-bad": {"in": 1, "out": -0.5}, "fine": {"in": 2, "out": 4}}}})"));
    // A negative number rejects the whole model, even when the other price is good as in
    // "half-bad". Text or a missing field, by contrast, just counts as 0.
    EXPECT_EQ(table.value("openai").keys(), QStringList{"fine"});

    const Result<QString> trimmed = trimPricingFeedJson(QStringLiteral(
        R"({"openai":{"models":{"refund":{"cost":{"input":-1,"output":2}},"fine":{"cost":{"input":1,"output":2}}}}})"));
    ASSERT_TRUE(trimmed.isOk());
    // The trimmer applies the same rule, so a negative price in the feed doesn't get as far as the
    // cache file.
    EXPECT_EQ(trimmed.value(), QStringLiteral(R"({"openai":{"fine":{"in":1,"out":2}}})"));

    PricingCatalog catalog;
    catalog.replaceAll(table);
    // This path takes ready-made rates and no JSON, so the catalogue has to do the check itself.
    catalog.mergeRates(AiProvider::openai, ModelRateMap{{QStringLiteral("merged-refund"), ModelRate{-2, -2}}});
    EXPECT_FALSE(catalog.rateFor(AiProvider::openai, QStringLiteral("merged-refund")).has_value());
    // The rejected model is simply unknown, hence 0 and not a credit.
    EXPECT_DOUBLE_EQ(catalog.estimateCost(AiProvider::openai, QStringLiteral("refund"), 1'000'000, 1'000'000), 0.0);
    EXPECT_DOUBLE_EQ(catalog.estimateCost(AiProvider::openai, QStringLiteral("fine"), 1'000'000, 1'000'000), 6.0);
    // The largest count a reply can report still gives a finite, positive cost.
    const double most = catalog.estimateCost(AiProvider::openai, QStringLiteral("fine"),
                                             std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max());
    // About 9.2e18 tokens each way come to roughly 5.5e13 dollars. Adding the two counts as qint64
    // before converting to double would overflow.
    EXPECT_TRUE(std::isfinite(most));
    EXPECT_GT(most, 0.0);
}

TEST(PricingFeedTrimTest, KeepsPricedModelsAndDropsNoise) {
    const Result<QString> trimmed = trimPricingFeedJson(QString::fromUtf8(kSampleFeed));
    ASSERT_TRUE(trimmed.isOk()) << trimmed.error().toStdString();
    // Comparing the text also fixes the key order and the compact form. The cost fields input and
    // output become in and out, and extras such as cache_read are dropped. The text "3" isn't
    // taken as a number, so "text-out" gets an input price of 0 and "no-numbers" vanishes.
    EXPECT_EQ(trimmed.value(),
              QStringLiteral(R"({"openai":{"gpt-4.1":{"in":2,"out":8},"gpt-4o-mini":{"in":0.15,"out":0.6},)"
                             R"("only-in":{"in":3,"out":0},"text-out":{"in":0,"out":4}}})"));
}

TEST(PricingFeedTrimTest, FeedLayoutBecomesAnEnvelopeTheCatalogReads) {
    // Shaped like the public feed: tiered costs, a router entry without a
    // price, a free model and a provider that lists no models at all.
    const QString feed = QStringLiteral(R"({
      "openai": {"id": "openai", "env": ["OPENAI_API_KEY"], "npm": "@ai-sdk/openai", "models": {
        "gpt-4.1": {"id": "gpt-4.1", "modalities": {"input": ["text"], "output": ["text"]},
                    "limit": {"context": 1047576, "output": 32768}, "cost": {"input": 2, "output": 8, "cache_read": 0.5}},
        "gpt-5.4": {"id": "gpt-5.4", "experimental": {"modes": {"fast": {"cost": {"input": 5, "output": 30}}}},
                    "cost": {"input": 2.5, "output": 15, "cache_read": 0.25,
                             "tiers": [{"input": 5, "output": 22.5, "tier": {"type": "context", "size": 272000}}],
                             "context_over_200k": {"input": 5, "output": 22.5}}}}},
      "openrouter": {"id": "openrouter", "models": {
        "deepseek/deepseek-v4-flash": {"cost": {"input": 0.098, "output": 0.196, "cache_read": 0.02}},
        "openrouter/auto": {"id": "openrouter/auto", "name": "Auto Router"},
        "openrouter/free": {"cost": {"input": 0, "output": 0}}}},
      "lmstudio": {"id": "lmstudio", "env": ["LMSTUDIO_API_KEY"], "name": "LMStudio"}
    })");
    const Result<QString> trimmed = trimPricingFeedJson(feed);
    ASSERT_TRUE(trimmed.isOk()) << trimmed.error().toStdString();
    // gpt-5.4 also carries 5/30 for a fast mode and 5/22.5 for long contexts. Only the input and
    // output directly under the model's own "cost" may count, hence 2.5 and 15.
    EXPECT_EQ(trimmed.value(), QStringLiteral(R"({"openai":{"gpt-4.1":{"in":2,"out":8},"gpt-5.4":{"in":2.5,"out":15}},)"
                                              R"("openrouter":{"deepseek/deepseek-v4-flash":{"in":0.098,"out":0.196},)"
                                              R"("openrouter/free":{"in":0,"out":0}}})"));

    // The trimmed text is only the value of "providers", so it has to be wrapped before
    // parseEnvelope can read it. An empty "meta" does no harm.
    const PricingTable table =
        PricingCatalog::parseEnvelope(QStringLiteral(R"({"meta":{},"providers":)") + trimmed.value() + "}");
    EXPECT_EQ(table.keys(), (QStringList{"openai", "openrouter"}));
    EXPECT_EQ(table.value("openai").value("gpt-5.4"), (ModelRate{2.5, 15}));
    EXPECT_EQ(table.value("openrouter").value("openrouter/free").label(), "Free");
    // The router entry has no cost and must stay out; at 0/0 it would be shown as free, like the
    // entry above.
    EXPECT_FALSE(table.value("openrouter").contains("openrouter/auto"));
}

TEST(PricingFeedTrimTest, RejectsTextThatIsNotAJsonObject) {
    // "[]", "3" and "null" are valid JSON, so a check for syntax alone would let them through.
    for (const char* text : {"", "{", "not json", "[]", "[{\"openai\": {}}]", "3", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(trimPricingFeedJson(QString::fromUtf8(text)).isOk());
    }
    // An object without providers is a success with nothing in it, so callers must tell an empty
    // result from an error themselves.
    const Result<QString> empty = trimPricingFeedJson(QStringLiteral("{}"));
    ASSERT_TRUE(empty.isOk());
    EXPECT_EQ(empty.value(), "{}");
}

} // namespace
