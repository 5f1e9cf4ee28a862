// The server-address field: what it accepts, what it refuses, its help text.

#include "ai_settings_fixture.h"

#include "ui/preferences/ai/base_url_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

TEST(BaseUrlValidation, RefusesAddressesWithoutSchemeOrWithBlanks) {
    struct Case {
        QString text;
        bool accepted;
        QString message; // start of the message when refused
    };
    const QList<Case> cases = {
        {QString(), true, {}},
        {QStringLiteral("   "), true, {}}, // blank clears the override
        {QStringLiteral("http://127.0.0.1:8080/v1"), true, {}},
        {QStringLiteral("  https://api.example.com/v1  "), true, {}},
        {QStringLiteral("localhost:8080/v1"), false, QStringLiteral("Enter the full address, starting with http://")},
        {QStringLiteral("api.example.com/v1"), false, QStringLiteral("Enter the full address, starting with http://")},
        {QStringLiteral("http://my host/v1"), false, QStringLiteral("The server URL can't contain spaces.")},
        {QStringLiteral("http://host/v 1"), false, QStringLiteral("The server URL can't contain spaces.")},
        {QStringLiteral("ftp://host/v1"), false, QStringLiteral("The base URL must start with http:// or https://.")},
        {QStringLiteral("http:///v1"), false, QString()},
    };
    for (const Case& c : cases) {
        const std::optional<QString> problem = BaseUrlInput::validate(c.text);
        EXPECT_EQ(!problem.has_value(), c.accepted) << c.text.toStdString();
        if (problem) {
            EXPECT_TRUE(problem->startsWith(c.message)) << problem->toStdString();
        }
    }
}

TEST(BaseUrlValidation, HelpTextNamesTheDefaultOrAsksForV1) {
    EXPECT_EQ(
        BaseUrlInput::helpText(AiProvider::ollama),
        QStringLiteral("Leave blank to use the default (%1).").arg(*aiProviderDefaultBaseUrl(AiProvider::ollama)));
    EXPECT_EQ(BaseUrlInput::helpText(AiProvider::other),
              QStringLiteral("Enter the full base URL, ending in /v1 (e.g. https://api.example.com/v1)."));
}

class BaseUrlInputTest : public AiSettingsFixture {};

TEST_F(BaseUrlInputTest, SavesWithEnterAndRefusesBadAddressesWithoutChangingTheStoredOne) {
    const ModelConfig start = ModelConfig().withProvider(AiProvider::other).withBaseUrl(QStringLiteral("http://a/v1"));
    QList<ModelConfig> changes;
    BaseUrlInput input(start, [&](const ModelConfig& c) { changes.append(c); });
    input.show();
    EXPECT_EQ(input.objectName(), QStringLiteral("baseurl_other"));
    EXPECT_EQ(input.field()->text(), QStringLiteral("http://a/v1"));
    EXPECT_EQ(input.field()->placeholderText(), QStringLiteral("https://api.example.com/v1"));
    EXPECT_FALSE(input.saveButton()->isEnabled());

    input.field()->selectAll();
    QTest::keyClicks(input.field(), QStringLiteral("localhost:9/v1"));
    EXPECT_TRUE(input.saveButton()->isEnabled());
    QTest::keyClick(input.field(), Qt::Key_Return);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(input.problemLabel()->isVisible());
    EXPECT_EQ(input.field()->text(), QStringLiteral("localhost:9/v1")); // kept for fixing

    input.field()->selectAll();
    QTest::keyClicks(input.field(), QStringLiteral(" http://127.0.0.1:9/v1 "));
    EXPECT_FALSE(input.problemLabel()->isVisible());
    QTest::mouseClick(input.saveButton(), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().baseUrlOverride(), QStringLiteral("http://127.0.0.1:9/v1"));
    EXPECT_FALSE(input.saveButton()->isEnabled());
}

} // namespace
