// The model picker's controller and list model against a real discovery
// service talking to a local OpenAI-compatible server.

#include "ai_settings_fixture.h"

#include "ai/model_discovery_service.h"
#include "ai/pricing/pricing_catalog.h"
#include "ui/preferences/ai/model_picker_controller.h"
#include "ui/preferences/ai/model_picker_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

class ModelPickerControllerTest : public AiSettingsFixture {
protected:
    std::unique_ptr<ModelPickerController> makePicker(std::optional<QString> current = std::nullopt,
                                                      std::optional<QString> baseUrl = std::nullopt) {
        ModelPickerRequest request;
        request.provider = AiProvider::other;
        request.tier = ModelTier::light;
        request.baseUrl = baseUrl ? baseUrl : std::optional<QString>(serverV1());
        request.currentModel = std::move(current);
        return std::make_unique<ModelPickerController>(m_state->modelDiscovery(), m_state->pricingCatalog(), request);
    }

    static bool waitLoaded(const ModelPickerController& picker) {
        return QTest::qWaitFor([&] { return !picker.isLoading(); }, 10000);
    }

    static QStringList ids(const ModelPickerController& picker) {
        QStringList out;
        for (const auto& row : picker.rows())
            out << row.id;
        return out;
    }
};

TEST_F(ModelPickerControllerTest, ListsDiscoveredModelsSortedWithPricesMergedIntoTheCatalogue) {
    auto picker = makePicker(QStringLiteral("zeta-small"));
    EXPECT_EQ(picker->title(), QStringLiteral("Light Model"));
    picker->start();
    EXPECT_TRUE(picker->isLoading());
    EXPECT_TRUE(picker->footerText().isEmpty());
    ASSERT_TRUE(waitLoaded(*picker));
    ASSERT_FALSE(picker->error()) << picker->error()->toStdString();

    // Sorted by display name; the id shows below the name only when it differs.
    EXPECT_EQ(ids(*picker), (QStringList{"alpha-large", "local-mini", "zeta-small"}));
    const auto& rows = picker->rows();
    EXPECT_EQ(rows[0].title, QStringLiteral("Alpha Large"));
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("alpha-large"));
    EXPECT_EQ(rows[1].title, QStringLiteral("local-mini"));
    EXPECT_TRUE(rows[1].subtitle.isEmpty());
    // Listed prices went into the catalogue and come back as its labels.
    EXPECT_EQ(rows[0].price, QStringLiteral("$3 / $15"));
    EXPECT_EQ(rows[2].price, QStringLiteral("$0.5 / $1.5"));
    EXPECT_TRUE(rows[1].price.isEmpty());
    EXPECT_TRUE(rows[2].current);
    EXPECT_FALSE(rows[0].current);
    EXPECT_EQ(m_state->pricingCatalog().rateFor(AiProvider::other, QStringLiteral("alpha-large")), (ModelRate{3, 15}));
    EXPECT_EQ(picker->footerText(), QStringLiteral("3 chat models · price per 1M tokens (input / output)"));
    EXPECT_TRUE(picker->canClear());
}

TEST_F(ModelPickerControllerTest, FiltersByIdOrNameIgnoringCaseAndBlanks) {
    auto picker = makePicker();
    picker->start();
    ASSERT_TRUE(waitLoaded(*picker));
    struct Case {
        QString query;
        QStringList listed;
    };
    const QList<Case> cases = {
        {QString(), {"alpha-large", "local-mini", "zeta-small"}},
        {QStringLiteral("   "), {"alpha-large", "local-mini", "zeta-small"}},
        {QStringLiteral("ALPHA"), {"alpha-large"}},     // by id or name, any case
        {QStringLiteral("  zeta sm "), {"zeta-small"}}, // by display name, trimmed
        {QStringLiteral("-"), {"alpha-large", "local-mini", "zeta-small"}},
        {QStringLiteral("large\nzeta"), {}}, // never spans id and name
    };
    for (const Case& c : cases) {
        picker->setQuery(c.query);
        QStringList listed;
        for (const auto& row : picker->rows())
            if (row.kind == ModelPickerController::Row::Kind::model)
                listed << row.id;
        EXPECT_EQ(listed, c.listed) << c.query.toStdString();
    }
}

TEST_F(ModelPickerControllerTest, OffersTheTypedIdAsACustomRowUnlessListedOrUnusable) {
    auto picker = makePicker();
    picker->start();
    ASSERT_TRUE(waitLoaded(*picker));

    picker->setQuery(QStringLiteral("  my-own:7b "));
    ASSERT_FALSE(picker->rows().isEmpty());
    const auto custom = picker->rows().first();
    EXPECT_EQ(custom.kind, ModelPickerController::Row::Kind::custom);
    EXPECT_EQ(custom.title, QStringLiteral("Use \"my-own:7b\""));
    EXPECT_EQ(custom.subtitle, QStringLiteral("Custom model id"));
    EXPECT_EQ(custom.id, QStringLiteral("my-own:7b"));
    EXPECT_EQ(picker->typedPick(), QStringLiteral("my-own:7b"));
    EXPECT_FALSE(picker->queryProblem());

    // A part of a listed id still gets the custom row; the exact id does not.
    picker->setQuery(QStringLiteral("alpha"));
    EXPECT_EQ(picker->rows().first().kind, ModelPickerController::Row::Kind::custom);
    picker->setQuery(QStringLiteral("alpha-large"));
    EXPECT_EQ(ids(*picker), QStringList{"alpha-large"});
    EXPECT_EQ(picker->rows().first().kind, ModelPickerController::Row::Kind::model);

    // Ids with blanks or quotes are refused with a message and never picked.
    struct Bad {
        QString typed;
        QString message;
    };
    const QList<Bad> bad = {
        {QStringLiteral("gpt 4"), QStringLiteral("A model id can't contain spaces.")},
        {QStringLiteral("a\tb"), QStringLiteral("A model id can't contain spaces.")},
        {QStringLiteral("model\"x"), QStringLiteral("A model id can't contain quotation marks.")},
        {QStringLiteral("it's"), QStringLiteral("A model id can't contain quotation marks.")},
        {QStringLiteral("“fancy”"), QStringLiteral("A model id can't contain quotation marks.")},
    };
    for (const Bad& b : bad) {
        picker->setQuery(b.typed);
        EXPECT_EQ(picker->queryProblem(), b.message) << b.typed.toStdString();
        EXPECT_FALSE(picker->typedPick()) << b.typed.toStdString();
        for (const auto& row : picker->rows())
            EXPECT_NE(row.kind, ModelPickerController::Row::Kind::custom) << b.typed.toStdString();
    }
    picker->setQuery(QString());
    EXPECT_FALSE(picker->typedPick());
    EXPECT_FALSE(picker->queryProblem());
}

TEST_F(ModelPickerControllerTest, FailureShowsTheMessageAndRetryAsksAgain) {
    auto picker = makePicker(std::nullopt, QStringLiteral("http://127.0.0.1:%1/v1").arg(LocalHttpServer::unusedPort()));
    picker->start();
    ASSERT_TRUE(waitLoaded(*picker));
    ASSERT_TRUE(picker->error());
    EXPECT_EQ(*picker->error(), QStringLiteral("Couldn't reach Other (OpenAI-compatible). Check your connection."));
    EXPECT_TRUE(picker->rows().isEmpty());
    EXPECT_TRUE(picker->footerText().isEmpty());
    EXPECT_FALSE(picker->canClear());
}

TEST_F(ModelPickerControllerTest, RefreshBypassesTheRememberedListing) {
    auto picker = makePicker();
    picker->start();
    ASSERT_TRUE(waitLoaded(*picker));
    const qsizetype asked = m_server.requests().size();
    picker->start();
    ASSERT_TRUE(waitLoaded(*picker));
    EXPECT_EQ(m_server.requests().size(), asked); // remembered
    picker->refresh();
    ASSERT_TRUE(waitLoaded(*picker));
    EXPECT_EQ(m_server.requests().size(), asked + 1);
}

TEST_F(ModelPickerControllerTest, ListModelFollowsTheControllerUnderTheModelTester) {
    auto picker = makePicker(QStringLiteral("local-mini"));
    ModelPickerListModel model(*picker);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker->start();
    ASSERT_TRUE(waitLoaded(*picker));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Alpha Large"));
    EXPECT_EQ(model.index(0).data(ModelPickerListModel::PriceRole).toString(), QStringLiteral("$3 / $15"));
    EXPECT_TRUE(model.index(1).data(ModelPickerListModel::CurrentRole).toBool());
    picker->setQuery(QStringLiteral("custom-id"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.index(0).data(ModelPickerListModel::CustomRole).toBool());
    EXPECT_EQ(model.index(0).data(ModelPickerListModel::IdRole).toString(), QStringLiteral("custom-id"));
}

TEST(ModelPickerFilter, FiveHundredModelsStayCorrect) {
    QStringList lowered;
    for (int i = 0; i < 500; ++i)
        lowered << QStringLiteral("vendor/model-%1\nmodel %1").arg(i);
    EXPECT_EQ(ModelPickerController::filterIndexes(lowered, QStringLiteral("MODEL-49")).size(), 11); // 49, 490..499
    EXPECT_EQ(ModelPickerController::filterIndexes(lowered, QString()).size(), 500);
}

} // namespace
