/*
 * Checks UsageEvent as a plain value: how its constructor normalises the timestamp and the extra
 * JSON, how two events compare, and how they turn into text and JSON and back. Most cases start
 * from one fixed sample and vary a single part, so a failure points at that part. No database is
 * involved.
 */
#include "ai/usage/usage_event.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// The cost 0.25 is exact in binary, so the text and JSON forms can be compared literally.
UsageEvent sample(Json extra = Json::object()) {
    return UsageEvent(QDateTime(QDate(2026, 3, 1), QTime(10, 30, 0, 250), Qt::UTC), AiProvider::openai, "gpt-4.1-mini",
                      1200, 345, 0.25, "ai.fix_grammar", std::move(extra));
}

TEST(UsageEventTest, TimestampIsKeptInUtc) {
    const UsageEvent event(QDateTime(QDate(2026, 3, 1), QTime(12, 30), QTimeZone(2 * 3600)), AiProvider::openai, "m", 0,
                           0, 0, "t");
    // QDateTime equality compares instants, so the next check would also pass for a time still
    // held at +02:00. This one proves the conversion.
    EXPECT_EQ(event.timestamp().timeSpec(), Qt::UTC);
    EXPECT_EQ(event.timestamp(), QDateTime(QDate(2026, 3, 1), QTime(10, 30), Qt::UTC));
}

TEST(UsageEventTest, TextFormListsEveryField) {
    EXPECT_EQ(sample(Json::parse(R"({"a":1})")).toString(),
              QStringLiteral("UsageEvent(timestamp: 2026-03-01T10:30:00.250Z, provider: openai, modelId: gpt-4.1-mini, "
                             "inputTokens: 1200, outputTokens: 345, costUsd: 0.25, taskLabel: ai.fix_grammar, "
                             "extra: {\"a\":1})"));
}

TEST(UsageEventTest, EqualityComparesEveryFieldAndExtraDeeply) {
    // Member order must not matter, at either level. Comparing two ordered_json objects directly
    // is sensitive to that order, so equality of events needs more than a plain == on extra.
    EXPECT_EQ(sample(Json::parse(R"({"a":1,"b":{"x":[1,2],"y":null}})")),
              sample(Json::parse(R"({"b":{"y":null,"x":[1,2]},"a":1})")));
    // Array order, unlike member order, does count.
    EXPECT_NE(sample(Json::parse(R"({"b":{"x":[2,1]}})")), sample(Json::parse(R"({"b":{"x":[1,2]}})")));
    EXPECT_NE(sample(), sample(Json::parse(R"({"a":1})")));
    const UsageEvent base = sample();
    // The omitted extra argument defaults to an empty object, as in base, which leaves the one
    // millisecond as the sole difference.
    EXPECT_NE(base, UsageEvent(base.timestamp().addMSecs(1), base.provider(), base.modelId(), base.inputTokens(),
                               base.outputTokens(), base.costUsd(), base.taskLabel()));
    EXPECT_NE(base, UsageEvent(base.timestamp(), base.provider(), base.modelId(), base.inputTokens(),
                               base.outputTokens() + 1, base.costUsd(), base.taskLabel()));
}

TEST(UsageEventTest, ExtraThatIsNotAnObjectBecomesEmpty) {
    EXPECT_EQ(sample(Json::array({1, 2})).extra(), Json::object());
}

TEST(UsageEventTest, JsonRoundTrip) {
    const UsageEvent event = sample(Json::parse(R"({"k":"v"})"));
    const Json json = event.toJson();
    EXPECT_EQ(json.dump(), R"({"timestamp":"2026-03-01T10:30:00.250Z","provider":"openai","modelId":"gpt-4.1-mini",)"
                           R"("inputTokens":1200,"outputTokens":345,"costUsd":0.25,"taskLabel":"ai.fix_grammar",)"
                           R"("extra":{"k":"v"}})");
    const Result<UsageEvent> back = UsageEvent::fromJson(json);
    ASSERT_TRUE(back.isOk()) << back.error().toStdString();
    EXPECT_EQ(back.value(), event);

    // Each broken form starts again from the good JSON, so it has exactly one fault. An unknown
    // provider key is an error here, whereas the database recorder falls back to a default for it.
    Json broken = json;
    broken["timestamp"] = "soon";
    EXPECT_FALSE(UsageEvent::fromJson(broken).isOk());
    broken = json;
    broken["provider"] = "mistral";
    EXPECT_FALSE(UsageEvent::fromJson(broken).isOk());
    broken = json;
    broken.erase("modelId");
    EXPECT_FALSE(UsageEvent::fromJson(broken).isOk());
}

} // namespace
