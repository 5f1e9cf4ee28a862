/*
 * Checks the event-driven JSON reader and the separate scan for nesting depth. The reader passes
 * values, keys and brackets to a handler, which here turns them into lines of text. Comparing
 * those lines shows which form the reader chose for a number, while run() gives the final status.
 */
#include "transforms/json/json_reader.h"

#include <gtest/gtest.h>

#include <QStringList>

using json_text::JsonStatus;
using json_text::Reader;

namespace {

// Records the reader's events as text, one per event.
struct Recorder {
    QStringList events;
    // The comma operator appends the event first and then makes the result true. The other handler
    // methods do the same, and with such answers run() can end in ok.
    bool nullValue() { return events << QStringLiteral("null"), true; }
    bool booleanValue(bool value) { return events << (value ? "true" : "false"), true; }
    bool integerValue(std::int64_t value) { return events << QStringLiteral("int %1").arg(value), true; }
    bool unsignedValue(std::uint64_t value) { return events << QStringLiteral("uint %1").arg(value), true; }
    // 17 significant digits tell any two doubles apart, which is why 5e-324 is expected as
    // 4.9406564584124654e-324.
    bool floatingValue(double value) { return events << QStringLiteral("double %1").arg(value, 0, 'g', 17), true; }
    bool numberText(QStringView text) { return events << QStringLiteral("text ") + text.toString(), true; }
    bool stringValue(QStringView value) { return events << QStringLiteral("string ") + value.toString(), true; }
    bool key(QStringView key) { return events << QStringLiteral("key ") + key.toString(), true; }
    bool beginArray() { return events << QStringLiteral("["), true; }
    bool endArray() { return events << QStringLiteral("]"), true; }
    bool beginObject() { return events << QStringLiteral("{"), true; }
    bool endObject() { return events << QStringLiteral("}"), true; }
};

QString firstEvent(const QString& json) {
    Recorder recorder;
    EXPECT_EQ(Reader<Recorder>(json, recorder).run(), JsonStatus::ok) << json.toStdString();
    // value(0) gives an empty string when no event was recorded, so a missing event shows up as a
    // mismatch and not as an invalid access.
    return recorder.events.value(0);
}

} // namespace

TEST(JsonReaderTest, NumbersComeAsTheNarrowestExactForm) {
    // A signed integer is tried before an unsigned one, and a double is used only if it keeps the
    // written value. 9007199254740993 is 2^53 + 1: it fits an integer, but with ".0" a double
    // would round it to ...992, so the text is passed on. Likewise 4e-324 would become 5e-324, and
    // 0.1000000000000000000001 would become 0.1.
    const QList<std::pair<QString, QString>> cases = {
        {"42", "int 42"},
        {"-9223372036854775808", "int -9223372036854775808"},
        {"18446744073709551615", "uint 18446744073709551615"},
        {"2.5", "double 2.5"},
        {"1e2", "double 100"},
        {"0.30000000000000004", "double 0.30000000000000004"},
        {"5e-324", "double 4.9406564584124654e-324"},
        {"-2.5e0", "double -2.5"},
        // Not held exactly by any integer or double: the text itself.
        {"18446744073709551616", "text 18446744073709551616"},
        {"-9223372036854775809", "text -9223372036854775809"},
        {"1e400", "text 1e400"},
        {"1e-400", "text 1e-400"},
        {"4e-324", "text 4e-324"},
        {"0.1000000000000000000001", "text 0.1000000000000000000001"},
        {"9007199254740993", "int 9007199254740993"},
        {"9007199254740993.0", "text 9007199254740993.0"},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(firstEvent(json), expected) << json.toStdString();
}

// The limit is inclusive, and arrays and objects share one count. Two objects around [1] make
// three open containers and pass; putting {} in place of the 1 makes four and fails.
TEST(JsonReaderTest, DepthLimitCountsOpenContainers) {
    Recorder recorder;
    EXPECT_EQ(Reader<Recorder>(QStringLiteral("[[[]]]"), recorder, 3).run(), JsonStatus::ok);
    EXPECT_EQ(Reader<Recorder>(QStringLiteral("[[[[]]]]"), recorder, 3).run(), JsonStatus::tooDeep);
    EXPECT_EQ(Reader<Recorder>(QStringLiteral("{\"a\":{\"b\":[1]}}"), recorder, 3).run(), JsonStatus::ok);
    EXPECT_EQ(Reader<Recorder>(QStringLiteral("{\"a\":{\"b\":[{}]}}"), recorder, 3).run(), JsonStatus::tooDeep);
    // Siblings do not add up.
    EXPECT_EQ(Reader<Recorder>(QStringLiteral("[[],[],[[]]]"), recorder, 3).run(), JsonStatus::ok);
}

// The scan only looks at brackets and strings and does not validate, so broken texts get an answer
// too.
TEST(JsonReaderTest, NestingScanSkipsStringsAndStopsEarly) {
    EXPECT_FALSE(json_text::nestingExceeds(QStringLiteral("[[1]]"), 2));
    EXPECT_TRUE(json_text::nestingExceeds(QStringLiteral("[[[1]]]"), 2));
    EXPECT_FALSE(json_text::nestingExceeds(QStringLiteral("[\"[[[[\"]"), 2));
    EXPECT_FALSE(json_text::nestingExceeds(QStringLiteral("[\"\\\"[[[[\"]"), 2)); // an escaped quote stays inside
    // The depth runs 1, 0, 0, 0, 0, 1, 2, 1, which reaches the limit of 2 but does not pass it.
    EXPECT_FALSE(json_text::nestingExceeds(QStringLiteral("[]]]][[]"), 2));       // broken closing does not go negative
    EXPECT_TRUE(json_text::nestingExceeds(QString(10001, u'['), 10000));
    EXPECT_FALSE(json_text::nestingExceeds(QString(10000, u'{'), 10000));
    // Ends inside a string directly after a backslash, so skipping the escaped character must not
    // run past the end.
    EXPECT_FALSE(json_text::nestingExceeds(QStringLiteral("\"unterminated [[[[\\"), 2));
}
