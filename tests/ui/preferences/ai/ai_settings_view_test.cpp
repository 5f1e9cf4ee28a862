// The "AI Models" page offscreen, bound to the live configuration, a recording
// credential store and a local OpenAI-compatible server.

#include "ai_settings_fixture.h"

#include "ai/keys/api_key_store.h"
#include "ai/pricing/pricing_catalog.h"
#include "state/model_config_notifier.h"
#include "ui/preferences/ai/ai_settings_view.h"
#include "ui/preferences/ai/api_key_controller.h"
#include "ui/preferences/ai/api_key_input.h"
#include "ui/preferences/ai/base_url_input.h"
#include "ui/preferences/ai/model_picker_dialog.h"
#include "ui/preferences/ai/provider_drop_down.h"
#include "ui/preferences/ai/provider_settings_panel.h"
#include "ui/preferences/ai/test_connection_button.h"
#include "ui/preferences/ai/tier_model_picker.h"

#include "ai/pricing/pricing_catalog_source.h"
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class AiSettingsViewTest : public AiSettingsFixture {
protected:
    void SetUp() override {
        AiSettingsFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_view = std::make_unique<AiSettingsView>(
            AiSettingsView::Dependencies{m_state->modelConfig(), m_state->apiKeys(), m_state->modelDiscovery(),
                                         m_state->pricingCatalog(), m_state->pricingSource()});
        m_view->resize(560, 900);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void TearDown() override {
        // The page refreshed stale prices as it opened; that request ends first.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_state->pricingSource().isRefreshing(); }, 10000));
        m_view.reset();
        AiSettingsFixture::TearDown();
    }

    ProviderSettingsPanel& panel() const { return *m_view->panel(); }
    const ModelConfig& config() const { return m_state->modelConfig().value(); }

    void chooseProvider(AiProvider provider) {
        QComboBox* combo = panel().providerDropDown()->comboBox();
        const int index = combo->findData(aiProviderKey(provider));
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        ASSERT_EQ(config().activeProvider(), provider);
        QApplication::processEvents();
    }

    void useLocalServer() {
        chooseProvider(AiProvider::other);
        BaseUrlInput* url = panel().baseUrlInput();
        ASSERT_TRUE(url);
        QTest::keyClicks(url->field(), serverV1());
        QTest::keyClick(url->field(), Qt::Key_Return);
        ASSERT_EQ(config().effectiveBaseUrl(), serverV1());
    }

    static ModelPickerDialog* openPicker(TierModelPicker* tier) {
        QTest::mouseClick(tier->fieldButton(), Qt::LeftButton);
        ModelPickerDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                dialog = tier->findChild<ModelPickerDialog*>();
                return dialog && dialog->isVisible() && dialog->shownPart() != QStringLiteral("loading");
            },
            10000));
        return dialog;
    }

    std::unique_ptr<AiSettingsView> m_view;
};

TEST_F(AiSettingsViewTest, ProviderRowsFollowTheProvider) {
    EXPECT_EQ(config().activeProvider(), AiProvider::gemini);
    ASSERT_TRUE(panel().apiKeyInput());
    EXPECT_FALSE(panel().baseUrlInput());
    EXPECT_EQ(panel().tierPicker(ModelTier::standard)->shownModel(), QStringLiteral("gemini-3.5-flash"));

    chooseProvider(AiProvider::ollama);
    EXPECT_FALSE(panel().apiKeyInput());
    ASSERT_TRUE(panel().baseUrlInput());
    EXPECT_EQ(panel().baseUrlInput()->objectName(), QStringLiteral("baseurl_ollama"));
    EXPECT_EQ(panel().baseUrlInput()->field()->placeholderText(), *aiProviderDefaultBaseUrl(AiProvider::ollama));
    EXPECT_TRUE(
        panel().baseUrlInput()->helpLabel()->text().startsWith(QStringLiteral("Leave blank to use the default (")));
    EXPECT_EQ(panel().tierPicker(ModelTier::light)->fieldButton()->text(), QStringLiteral("Select a model…"));
    EXPECT_EQ(panel().testConnection()->objectName(), QStringLiteral("testconn_ollama"));

    chooseProvider(AiProvider::other);
    ASSERT_TRUE(panel().apiKeyInput());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel().apiKeyInput()->controller().status() == ApiKeyController::Status::ready; }));
    EXPECT_EQ(panel().apiKeyInput()->noteLabel()->text(),
              QStringLiteral("Optional — only needed if this endpoint requires authentication."));
    EXPECT_EQ(panel().baseUrlInput()->helpLabel()->text(),
              QStringLiteral("Enter the full base URL, ending in /v1 (e.g. https://api.example.com/v1)."));
}

TEST_F(AiSettingsViewTest, TestConnectionReportsTheModelCountAndMergesPrices) {
    useLocalServer();
    TestConnectionButton* test = panel().testConnection();
    QTest::mouseClick(test->button(), Qt::LeftButton);
    EXPECT_EQ(test->button()->text(), QStringLiteral("Testing…"));
    EXPECT_FALSE(test->button()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test->isTesting(); }, 10000));
    EXPECT_EQ(test->resultLabel()->text(), QStringLiteral("Connected — 3 models available."));
    EXPECT_TRUE(m_state->pricingCatalog().rateFor(AiProvider::other, QStringLiteral("zeta-small")).has_value());
    EXPECT_EQ(TestConnectionButton::successText(1), QStringLiteral("Connected — 1 model available."));
    EXPECT_EQ(TestConnectionButton::successText(0),
              QStringLiteral("Connected, but no models were found. Load or install a model, then refresh."));
}

TEST_F(AiSettingsViewTest, TestAgainstALocalServerThatIsNotRunningSaysSo) {
    chooseProvider(AiProvider::lmstudio);
    BaseUrlInput* url = panel().baseUrlInput();
    QTest::keyClicks(url->field(), QStringLiteral("http://127.0.0.1:%1/v1").arg(LocalHttpServer::unusedPort()));
    QTest::keyClick(url->field(), Qt::Key_Return);
    TestConnectionButton* test = panel().testConnection();
    QTest::mouseClick(test->button(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test->isTesting(); }, 10000));
    const QString reported =
        QStringLiteral("Couldn't reach LM Studio. Make sure it's running and the server URL is correct.");
    EXPECT_EQ(test->resultLabel()->text(), reported);
    // Assistive technologies read the result itself, and what it is.
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(test->resultLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(QAccessible::Name), reported);
    EXPECT_EQ(label->text(QAccessible::Description), QStringLiteral("Connection test result"));
}

TEST_F(AiSettingsViewTest, TypedCustomIdIsStoredForTheTierAndClearReturnsToTheDefault) {
    useLocalServer();
    TierModelPicker* light = panel().tierPicker(ModelTier::light);
    ModelPickerDialog* dialog = openPicker(light);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Light Model"));
    EXPECT_EQ(dialog->footer()->text(), QStringLiteral("3 chat models · price per 1M tokens (input / output)"));
    EXPECT_EQ(dialog->list()->model()->rowCount(), 3);
    EXPECT_FALSE(dialog->clearButton()->isVisible()); // no model yet

    // A model id with a blank is refused: Enter picks nothing.
    QTest::keyClicks(dialog->searchField(), QStringLiteral("my model"));
    EXPECT_TRUE(dialog->problemLabel()->isVisible());
    EXPECT_EQ(dialog->problemLabel()->text(), QStringLiteral("A model id can't contain spaces."));
    QTest::keyClick(dialog->searchField(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());

    dialog->searchField()->clear();
    QTest::keyClicks(dialog->searchField(), QStringLiteral("my-model:3b"));
    EXPECT_EQ(dialog->list()->model()->index(0, 0).data().toString(), QStringLiteral("Use \"my-model:3b\""));
    QTest::keyClick(dialog->searchField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return config().modelFor(ModelTier::light) == QStringLiteral("my-model:3b"); }));
    EXPECT_EQ(light->fieldButton()->text(), QStringLiteral("my-model:3b"));
    // Not priced anywhere: the notice says costs are not tracked.
    EXPECT_TRUE(light->pricingNotice()->isVisibleTo(m_view.get()));

    // A listed, priced model hides the notice.
    dialog = openPicker(light);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->clearButton()->isVisible());
    QTest::mouseClick(dialog->clearButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config().modelFor(ModelTier::light).has_value(); }));
    EXPECT_EQ(light->fieldButton()->text(), QStringLiteral("Select a model…"));

    // Down walks from the search field into the list; Enter there picks the row.
    dialog = openPicker(light);
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog->searchField(), Qt::Key_Down);
    EXPECT_EQ(dialog->focusWidget(), dialog->list());
    EXPECT_EQ(dialog->list()->currentIndex().row(), 0);
    QTest::keyClick(dialog->list(), Qt::Key_Down);
    QTest::keyClick(dialog->list(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return config().modelFor(ModelTier::light) == QStringLiteral("local-mini"); }));

    dialog = openPicker(light);
    ASSERT_TRUE(dialog);
    QListView* list = dialog->list();
    const QModelIndex alpha = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(alpha).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return config().modelFor(ModelTier::light) == QStringLiteral("alpha-large"); }));
    EXPECT_FALSE(light->pricingNotice()->isVisibleTo(m_view.get()));
}

TEST_F(AiSettingsViewTest, KeyFieldSavesToTheStoreOnlyAndSaysWhenTheStoreIsUnavailable) {
    ApiKeyInput* key = panel().apiKeyInput();
    ASSERT_TRUE(QTest::qWaitFor([&] { return key->controller().status() == ApiKeyController::Status::ready; }));
    EXPECT_EQ(key->field()->echoMode(), QLineEdit::Password);
    key->revealAction()->trigger();
    EXPECT_EQ(key->field()->echoMode(), QLineEdit::Normal);
    QTest::keyClicks(key->field(), QStringLiteral(" AIza-secret "));
    QTest::mouseClick(key->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return key->noteLabel()->text() == QStringLiteral("Key saved"); }));
    EXPECT_EQ(m_credentials->entries().value(QStringLiteral("korvane_api_key_gemini")), QStringLiteral("AIza-secret"));

    // The store goes away: switching providers reloads the field, which says so.
    m_credentials->setForcedStatus(CredentialStatus::unavailable);
    chooseProvider(AiProvider::openai);
    key = panel().apiKeyInput();
    ASSERT_TRUE(QTest::qWaitFor([&] { return key->controller().status() == ApiKeyController::Status::unavailable; }));
    EXPECT_TRUE(key->problemLabel()->isVisibleTo(m_view.get()));
    EXPECT_TRUE(key->problemLabel()->text().startsWith(QStringLiteral("No secure credential store is available")));
    EXPECT_EQ(key->field()->placeholderText(), QStringLiteral("Credential store unavailable"));
    EXPECT_FALSE(key->field()->isEnabled());
    EXPECT_FALSE(key->saveButton()->isEnabled());
    EXPECT_TRUE(key->retryButton()->isVisibleTo(m_view.get()));
    // Nothing went anywhere else: the preference file never holds a key.
    QFile prefs(m_dir.filePath(QStringLiteral("preferences.json")));
    if (prefs.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(prefs.readAll().contains("AIza-secret"));
    }
}

// Every control a user can reach has a name a screen reader can announce.
void expectAccessibleNames(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->focusPolicy() == Qt::NoFocus || !w->isEnabled())
            continue;
        if (w->inherits("QScrollBar"))
            continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(face) << w->metaObject()->className();
        EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

TEST_F(AiSettingsViewTest, EveryReachableControlHasAnAccessibleName) {
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel().apiKeyInput()->controller().status() == ApiKeyController::Status::ready; }));
    expectAccessibleNames(m_view.get());
    useLocalServer();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel().apiKeyInput()->controller().status() == ApiKeyController::Status::ready; }));
    expectAccessibleNames(m_view.get());
    ModelPickerDialog* dialog = openPicker(panel().tierPicker(ModelTier::standard));
    ASSERT_TRUE(dialog);
    expectAccessibleNames(dialog);
    dialog->reject();
}

} // namespace
