/*
 * Checks that reading JSON reports why it failed, and that a parsed document can be walked from
 * its root to members, elements, keys and number texts.
 */
#include "transforms/json/json_document.h"

#include <gtest/gtest.h>

using json_text::Document;
using json_text::JsonStatus;

TEST(JsonDocumentTest, ReadReportsWhyItFailed) {
    EXPECT_EQ(Document::read(QStringLiteral("[1,2]")).status, JsonStatus::ok);
    EXPECT_EQ(Document::read(QStringLiteral("[1,")).status, JsonStatus::invalid);
    // The text is also unterminated, yet the depth is what gets reported.
    EXPECT_EQ(Document::read(QString(10001, u'[')).status, JsonStatus::tooDeep);
    // The second argument is the depth limit: two open arrays are one more than 1.
    EXPECT_EQ(Document::read(QStringLiteral("[[1]]"), 1).status, JsonStatus::tooDeep);
    EXPECT_FALSE(Document::read(QStringLiteral("nope")).document.has_value());
    EXPECT_FALSE(Document::parse(QString(10001, u'[') + QString(10001, u']')).has_value());
}

TEST(JsonDocumentTest, KeepsKeyOrderRepeatsAndNumbersAsWritten) {
    const std::optional<Document> document =
        Document::parse(QStringLiteral("{\"b\":1e400,\"a\":[\"x\",18446744073709551616],\"b\":-5}"));
    ASSERT_TRUE(document);
    const Document::Node& root = document->node(Document::root());
    ASSERT_EQ(root.kind, Document::Kind::object);
    // Three members were written but two remain. The repeated "b" keeps its first position and
    // takes its last value, so 1e400 gives way to -5.
    ASSERT_EQ(root.count, 2u);
    EXPECT_EQ(document->key(document->member(root, 0)), QStringLiteral("b"));
    const Document::Node& b = document->node(document->member(root, 0).value);
    EXPECT_EQ(b.kind, Document::Kind::integer); // the later value of the repeated key
    EXPECT_EQ(b.integer, -5);
    const Document::Node& a = document->node(document->member(root, 1).value);
    ASSERT_EQ(a.kind, Document::Kind::array);
    // This is 2^64, one more than an unsigned 64-bit integer holds, so the node keeps the digits
    // as text.
    const Document::Node& big = document->node(document->element(a, 1));
    EXPECT_EQ(big.kind, Document::Kind::numberText);
    EXPECT_EQ(document->text(big), QStringLiteral("18446744073709551616"));
}
