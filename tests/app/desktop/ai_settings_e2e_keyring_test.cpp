// The AI settings end to end: the real credential store (gnome-keyring on a
// private session bus), a local OpenAI-compatible server, the real SQLite
// file and the real executable on a private X server for the first start.
// Screenshots of the pages and dialogs, light and dark, go to
// <build>/tests/screenshots/.

#include "support/await_task.h"
#include "support/fake_accessibility_service.h"
#include "support/local_http_server.h"
#include "support/private_secret_service.h"
#include "support/x11_session.h"

#include "ai/keys/api_key_store.h"
#include "ai/model_config.h"
#include "ai/pricing/pricing_catalog.h"
#include "ai/usage/usage_recorder.h"
#include "core/models/app_settings.h"
#include "desktop/accessibility_status_notifier.h"
#include "state/all_transforms_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/model_config_notifier.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"
#include "transforms/transform_run.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/accessibility_required_dialog.h"
#include "ui/dialogs/launch_at_login_prompt_dialog.h"
#include "ui/dialogs/onboarding_dialog.h"
#include "ui/preferences/ai/ai_settings_view.h"
#include "ui/preferences/ai/api_key_controller.h"
#include "ui/preferences/ai/api_key_input.h"
#include "ui/preferences/ai/base_url_input.h"
#include "ui/preferences/ai/model_picker_dialog.h"
#include "ui/preferences/ai/model_picker_list_model.h"
#include "ui/preferences/ai/provider_drop_down.h"
#include "ui/preferences/ai/provider_settings_panel.h"
#include "ui/preferences/ai/test_connection_button.h"
#include "ui/preferences/ai/tier_model_picker.h"
#include "ui/preferences/ai/usage_settings_view.h"
#include "ui/preferences/ai/usage_summary_controller.h"
#include "ui/preferences/ai/usage_summary_widget.h"
#include "ui/theme/theme_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

// Typed into the key field further down, then looked for in three places: the credential store,
// the files on disk and the Authorization header. The text is distinctive, so a plain byte search
// for it gives no chance hits.
const QString kSecret = QStringLiteral("sk-e2e-0123456789-secret");

// Builds one server-sent event. dump() without an indent keeps the JSON on one line, which matters
// because the blank line after it is what ends the event.
QByteArray sse(const json& data) {
    return "data: " + QByteArray::fromStdString(data.dump()) + "\n\n";
}

// An OpenAI-compatible stream that reports 21 prompt and 9 completion tokens.
QByteArray chatBody() {
    QByteArray body;
    // The answer comes in two pieces, so the client has to join deltas instead of reading a single
    // one.
    for (const char* piece : {"Short ", "summary."})
        body += sse({{"choices", json::array({{{"index", 0}, {"delta", {{"content", piece}}}}})}});
    // The closing chunk needs json::object() for its delta: an empty brace pair would become null
    // instead of {}.
    body += sse({{"choices", json::array({{{"index", 0}, {"delta", json::object()}, {"finish_reason", "stop"}}})}});
    // The token counts travel in a last chunk whose choices array is empty, so a reader must not
    // expect a first choice in every chunk. The Usage page checks below expect exactly these two
    // numbers; change them together.
    body += sse({{"choices", json::array()}, {"usage", {{"prompt_tokens", 21}, {"completion_tokens", 9}}}});
    return body + "data: [DONE]\n\n";
}

QString screenshotFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath also succeeds when the folder is already there, so every shot can go through here
    // without a check.
    QDir().mkpath(folder);
    return folder;
}

void saveShot(QWidget* widget, const QString& name) {
    // Lets pending layout and paint events run first, since callers take a shot right after show()
    // or a theme change.
    QApplication::processEvents();
    widget->grab().save(screenshotFolder() + u'/' + name + QStringLiteral(".png"));
}

// The Secret Service is shared by the whole suite, while each test gets its own profile folder,
// HTTP server and AppState. What one test stores in the keyring is therefore still there for the
// next one; preferences and database are not.
class AiSettingsEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = new QTemporaryDir;
        s_service = new PrivateSecretService;
        // The error is kept instead of asserted, so that SetUp can skip the tests on a machine
        // where the service can't be started.
        s_startError = s_service->start(*s_root);
    }
    static void TearDownTestSuite() {
        // The service was started with this folder, so it goes first and the folder after it.
        delete s_service;
        delete s_root;
    }

    void SetUp() override {
        if (!s_startError.isEmpty())
            GTEST_SKIP() << "no Secret Service: " << s_startError.toStdString();
        ASSERT_TRUE(m_profile.isValid());
        ASSERT_TRUE(m_server.listen());
        // Stands in for the provider. The prices are per token, as text: 0.000003 times one
        // million is the $3 the picker shows for alpha-large. local-mini has neither name nor
        // price, which covers a server that reports nothing but an id.
        m_server.setHandler([](const HttpRequest& request) {
            if (request.path() == "/v1/models")
                return HttpResponse::json(R"({"object":"list","data":[
                    {"id":"zeta-small","name":"Zeta Small","pricing":{"prompt":"0.0000005","completion":"0.0000015"}},
                    {"id":"alpha-large","name":"Alpha Large","pricing":{"prompt":"0.000003","completion":"0.000015"}},
                    {"id":"local-mini"}]})");
            if (request.path() == "/v1/chat/completions")
                return HttpResponse::stream({chatBody()}, 1ms);
            // The pricing feed address set below, /pricing/api.json, ends here as well. The feed
            // thus yields no prices, and the costs checked later can't come from it.
            return HttpResponse::json(R"({"error":{"message":"no such path"}})", 404);
        });
        AppState::Options options;
        // Both paths lie inside the temporary profile, which keeps the preferences and the
        // database of whoever runs the test out of it.
        options.preferencesPath = configFolder() + QStringLiteral("/preferences.json");
        options.dataDirectory = dataFolder();
        // The tests compare visible English texts, so the language must not follow the machine.
        options.systemLanguageCode = QStringLiteral("en");
        options.pricingFeedUrl = m_server.url(QStringLiteral("/pricing/api.json")).toString();
        // The real credential store: QtKeychain over the private Secret Service.
        m_state = std::make_unique<AppState>(std::move(options));
        m_theme = std::make_unique<ThemeManager>(m_state->appSettings(), [] { return false; });
        m_theme->applyToApplication();
    }

    void TearDown() override {
        // The pages were built from objects that m_state holds, and the theme from its settings,
        // so they have to go before it. After a skipped SetUp the pointers are null and the resets
        // do nothing.
        m_usage.reset();
        m_page.reset();
        m_theme.reset();
        m_state.reset();
    }

    // The same folder the real program uses when XDG_CONFIG_HOME is <profile>/config, which is how
    // the first start test below can seed and read its preferences.
    QString configFolder() const { return m_profile.filePath(QStringLiteral("config/tandry-text")); }
    QString dataFolder() const { return m_profile.filePath(QStringLiteral("data/tandry-text")); }
    // Asks the notifier again on each call, so a polling lambda that uses config() sees a change
    // as soon as it is made.
    const ModelConfig& config() const { return m_state->modelConfig().value(); }

    void openAiPage() {
        // The page works on the notifiers and stores of m_state itself, not on test doubles. What
        // is typed into it can therefore be checked through config().
        m_page = std::make_unique<AiSettingsView>(
            AiSettingsView::Dependencies{m_state->modelConfig(), m_state->apiKeys(), m_state->modelDiscovery(),
                                         m_state->pricingCatalog(), m_state->pricingSource()});
        m_page->resize(580, 880);
        m_page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    }

    ProviderSettingsPanel& panel() const { return *m_page->panel(); }

    // Opens the picker of a tier by a click on its field and waits until the dialog has left its
    // loading state. A function that returns a value can't use ASSERT_, so a timeout is only
    // recorded here and the caller has to check for null.
    ModelPickerDialog* openPicker(ModelTier tier) {
        TierModelPicker* picker = panel().tierPicker(tier);
        QTest::mouseClick(picker->fieldButton(), Qt::LeftButton);
        ModelPickerDialog* dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Looked up again on every poll, because the dialog may not exist yet when the
                // first one runs.
                dialog = picker->findChild<ModelPickerDialog*>();
                return dialog && dialog->isVisible() && dialog->shownPart() != QStringLiteral("loading");
            },
            15000));
        return dialog;
    }

    // Chooses a model the way a user would, by a click on its row. An id that isn't listed leads
    // to no click, and the wait at the end then fails after five seconds, unless the tier already
    // had that id.
    void pickListed(ModelTier tier, const QString& id) {
        ModelPickerDialog* dialog = openPicker(tier);
        ASSERT_TRUE(dialog);
        QListView* list = dialog->list();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data(ModelPickerListModel::IdRole).toString() == id) {
                // The click goes to the viewport because visualRect() is given in viewport
                // coordinates. The row has to be scrolled into view for this, which the three rows
                // of the test server are.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                break;
            }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return config().modelFor(tier) == id; }, 5000));
    }

    void setDark(bool dark) {
        m_state->appSettings().setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
        // Waits out the cross-fade and a little more; a shot taken earlier would show a blend of
        // both themes.
        QTest::qWait(ThemeManager::kCrossFadeMs + 100);
    }

    // Every file under `folder` that contains `needle`.
    static QStringList filesContaining(const QString& folder, const QByteArray& needle) {
        QStringList hits;
        // Hidden files are included on purpose: a key that slipped into a dot file must count as a
        // hit too.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // Compares raw bytes, so it finds the key in a binary file such as the SQLite database
            // as well, as long as it is stored unencoded. A file that can't be opened is passed
            // over.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
                hits << file.fileName();
        }
        return hits;
    }

    static inline QTemporaryDir* s_root = nullptr;
    static inline PrivateSecretService* s_service = nullptr;
    static inline QString s_startError;

    // Members are destroyed from the bottom up: pages, theme and state go before the server they
    // talk to and the folder they write to. Keep that order when adding one.
    QTemporaryDir m_profile;
    LocalHttpServer m_server;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ThemeManager> m_theme;
    std::unique_ptr<AiSettingsView> m_page;
    std::unique_ptr<UsageSettingsView> m_usage;
};

// One long path in which each part needs the one before it: the provider gives the address, the
// address the models, the model its price, the key lets the run through, and the run leaves the
// usage that is shown and reset at the end.
TEST_F(AiSettingsEndToEnd, OtherProviderTestPickerKeyRunUsageAndReset) {
    openAiPage();
    // Choose the OpenAI-compatible "other" provider and point it at the local server.
    QComboBox* combo = panel().providerDropDown()->comboBox();
    const int other = combo->findText(QStringLiteral("Other (OpenAI-compatible)"));
    // findText gives -1 for an entry that isn't there.
    ASSERT_GE(other, 0);
    combo->setCurrentIndex(other);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // has to send it itself.
    Q_EMIT combo->activated(other);
    ASSERT_EQ(config().activeProvider(), AiProvider::other);
    // The panel may rebuild its fields for the new provider, so pending events run before the
    // address field is fetched.
    QApplication::processEvents();
    BaseUrlInput* url = panel().baseUrlInput();
    ASSERT_TRUE(url);
    QTest::keyClicks(url->field(), QStringLiteral("localhost:1/v1"));
    QTest::keyClick(url->field(), Qt::Key_Return);
    EXPECT_TRUE(url->problemLabel()->isVisible()); // refused: no scheme
    EXPECT_FALSE(config().baseUrlOverride());
    // keyClicks adds to what the field holds, so the refused text has to go first.
    url->field()->clear();
    QTest::keyClicks(url->field(), m_server.baseUrl().toString() + QStringLiteral("/v1"));
    QTest::keyClick(url->field(), Qt::Key_Return);
    ASSERT_EQ(config().effectiveBaseUrl(), m_server.baseUrl().toString() + QStringLiteral("/v1"));

    // "Test connection".
    TestConnectionButton* test = panel().testConnection();
    QTest::mouseClick(test->button(), Qt::LeftButton);
    // This relies on the click having set the testing state before it returned. Were it set later,
    // the wait would end at once and the label would be read too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test->isTesting(); }, 15000));
    EXPECT_EQ(test->resultLabel()->text(), QStringLiteral("Connected — 3 models available."));

    // The picker lists the three models with their prices and offers a typed id.
    ModelPickerDialog* dialog = openPicker(ModelTier::light);
    ASSERT_TRUE(dialog);
    QAbstractItemModel* rows = dialog->list()->model();
    // The server lists zeta-small first, but the picker sorts by name: Alpha Large, local-mini,
    // Zeta Small. That is why the checks look at rows 0 and 2.
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Alpha Large"));
    EXPECT_EQ(rows->index(0, 0).data(ModelPickerListModel::PriceRole).toString(), QStringLiteral("$3 / $15"));
    EXPECT_EQ(rows->index(2, 0).data(ModelPickerListModel::PriceRole).toString(), QStringLiteral("$0.5 / $1.5"));
    saveShot(dialog, QStringLiteral("ai_model_picker_light"));
    // Matches none of the listed models, so the picker offers the typed text itself as the first
    // row, and Return takes it.
    QTest::keyClicks(dialog->searchField(), QStringLiteral("custom-model:1b"));
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("Use \"custom-model:1b\""));
    saveShot(dialog, QStringLiteral("ai_model_picker_custom_light"));
    QTest::keyClick(dialog->searchField(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return config().modelFor(ModelTier::light) == QStringLiteral("custom-model:1b"); }));
    // A typed id has no known price, so the panel says so. isVisibleTo asks whether the notice
    // would show along with the page, whatever the state of the page's own window.
    EXPECT_TRUE(panel().tierPicker(ModelTier::light)->pricingNotice()->isVisibleTo(m_page.get()));

    // Every tier on the priced model for the run below.
    for (const ModelTier tier : kAllModelTiers)
        pickListed(tier, QStringLiteral("alpha-large"));

    // Save an API key: it lands in the credential store and nowhere else.
    ApiKeyInput* key = panel().apiKeyInput();
    ASSERT_TRUE(key);
    // The key field is used only once its controller reports ready; until then typed text might
    // meet a field that isn't in use yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return key->controller().status() == ApiKeyController::Status::ready; }, 15000))
        << key->problemLabel()->text().toStdString();
    QTest::keyClicks(key->field(), kSecret);
    QTest::mouseClick(key->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return key->noteLabel()->text() == QStringLiteral("Key saved"); }, 15000))
        << key->problemLabel()->text().toStdString();
    // secret-tool is a separate client of the Secret Service, so this shows the key really is in
    // the store and not just in the app's memory. It finds the entry by the attributes server and
    // user; renaming either in the app would also leave keys that users have already saved
    // unfound.
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("tandry-text"),
                  QStringLiteral("user"), QStringLiteral("korvane_api_key_other")});
    // A program that can't be started is not running either and ends the wait too; its empty
    // output then fails the comparison below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookup.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(QString::fromUtf8(lookup.readAllStandardOutput()).trimmed(), kSecret)
        << lookup.readAllStandardError().toStdString();
    QTest::qWait(300); // the preference file is written in the background
    EXPECT_EQ(filesContaining(m_profile.path(), kSecret.toUtf8()), QStringList());
    EXPECT_EQ(filesContaining(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")), kSecret.toUtf8()), QStringList());
    saveShot(m_page.get(), QStringLiteral("ai_page_light"));
    setDark(true);
    saveShot(m_page.get(), QStringLiteral("ai_page_dark"));
    dialog = openPicker(ModelTier::standard);
    ASSERT_TRUE(dialog);
    saveShot(dialog, QStringLiteral("ai_model_picker_dark"));
    dialog->reject();
    setDark(false);

    // One AI run through the executor, as the palette would start it.
    const std::optional<TransformDefinition> summarize =
        findTransform(m_state->allTransforms().value(), QStringLiteral("ai.summarize"));
    ASSERT_TRUE(summarize);
    std::unique_ptr<TransformRun> run = m_state->transformExecutor().execute(*summarize, QStringLiteral("Long text."));
    bool done = false;
    QString failure;
    // Both handlers are connected before start(), so even a run that ends at once is noticed. A
    // failure sets done as well, which ends the wait early and leaves its text for the message.
    QObject::connect(run.get(), &TransformRun::finished, [&] { done = true; });
    QObject::connect(run.get(), &TransformRun::failed, [&](const TransformError& e) {
        failure = e.text();
        done = true;
    });
    run->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The request went out with the stored key.
    bool sentKey = false;
    for (const HttpRequest& request : m_server.requests())
        if (request.path() == "/v1/chat/completions")
            sentKey = request.header("authorization") == "Bearer " + kSecret.toUtf8();
    EXPECT_TRUE(sentKey);

    // The Usage page shows its tokens and cost; the confirmed reset empties it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The run's usage may be written after finished was sent, so the store is asked until
            // it returns an event. A query that fails counts as not yet.
            const auto events = awaitTask(m_state->usageRecorder().query(std::nullopt));
            return events && !events.value().isEmpty();
        },
        10000));
    // Built only after the event can be read, so that the first load already has something to sum
    // up.
    m_usage = std::make_unique<UsageSettingsView>(m_state->usageRecorder(), m_state->clock());
    m_usage->resize(560, 520);
    m_usage->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_usage->controller().isLoading(); }, 10000));
    UsageSummaryWidget& summary = *m_usage->summary();
    ASSERT_EQ(summary.shownPart(), QStringLiteral("summary"));
    EXPECT_EQ(summary.valueFor(QStringLiteral("Total"), QStringLiteral("Input tokens")), QStringLiteral("21"));
    EXPECT_EQ(summary.valueFor(QStringLiteral("Total"), QStringLiteral("Output tokens")), QStringLiteral("9"));
    // 21 × $3 + 9 × $15 per million tokens.
    EXPECT_EQ(summary.valueFor(QStringLiteral("Total"), QStringLiteral("Cost")), QStringLiteral("$0.0002"));
    // The one run is the whole total, so the rows by model and by task repeat it: 63 + 135 = 198
    // per million, which is $0.000198 and is shown rounded as $0.0002.
    EXPECT_EQ(summary.valueFor(QStringLiteral("By Model"), QStringLiteral("alpha-large")),
              QStringLiteral("$0.0002  (21 in / 9 out)"));
    EXPECT_EQ(summary.valueFor(QStringLiteral("By Task"), QStringLiteral("ai.summarize")),
              QStringLiteral("$0.0002  (21 in / 9 out)"));
    saveShot(m_usage.get(), QStringLiteral("usage_page_light"));
    setDark(true);
    saveShot(m_usage.get(), QStringLiteral("usage_page_dark"));
    setDark(false);

    QTest::mouseClick(summary.resetButton(), Qt::LeftButton);
    QDialog* confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Found by object name, not by text, so a change of wording doesn't break this step.
            confirm = m_usage->findChild<QDialog*>(QStringLiteral("resetUsageDialog"));
            return confirm && confirm->isVisible();
        },
        5000));
    saveShot(confirm, QStringLiteral("usage_reset_confirm_light"));
    QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("resetUsageConfirm")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return summary.shownPart() == QStringLiteral("empty"); }, 10000));
    // Asks the store as well: the page alone could look empty while the events are still there.
    EXPECT_TRUE(awaitTask(m_state->usageRecorder().query(std::nullopt)).value().isEmpty());
}

// Takes pictures of the dialogs in both themes, and apart from the key caps checks nothing in
// them. No server or key is involved.
TEST_F(AiSettingsEndToEnd, DialogScreenshotsLightAndDark) {
    QWidget parent;
    parent.resize(900, 700);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    FakeAccessibilityService service;
    service.trusted = false;
    AccessibilityStatusNotifier status(service);
    for (const bool dark : {false, true}) {
        // The theme is set before the dialogs are built, so none is caught in the middle of a
        // fade. They are local to the loop body and are gone before the next pass.
        setDark(dark);
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        OnboardingDialog onboarding(m_state->appSettings(), {}, &parent);
        onboarding.show();
        saveShot(&onboarding, QStringLiteral("onboarding") + suffix);
        AboutDialog about(m_state->appVersion(), {}, &parent);
        about.show();
        saveShot(&about, QStringLiteral("about") + suffix);
        LaunchAtLoginPromptDialog prompt(&parent);
        prompt.show();
        saveShot(&prompt, QStringLiteral("launch_at_login_prompt") + suffix);
        AccessibilityRequiredDialog access(status, {}, &parent);
        access.show();
        saveShot(&access, QStringLiteral("accessibility_required") + suffix);
        EXPECT_FALSE(onboarding.keyCaps().isEmpty());
    }
    setDark(false);
}

// The real program on a private X server: onboarding on the first start only.
TEST_F(AiSettingsEndToEnd, FirstStartShowsOnboardingOnceSecondStartDoesNot) {
    // The window manager is needed because xdotool's windowactivate asks it to give a window the
    // focus.
    X11Session::Options options;
    options.windowManager = true;
    const QStringList missing = X11Session::missingTools(options);
    if (!missing.isEmpty())
        GTEST_SKIP() << "missing tools: " << missing.join(u' ').toStdString();
    X11Session session(options);
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    QDir().mkpath(configFolder());
    {
        // Only the update check is set. Leaving out has_completed_onboarding is what makes this a
        // first start. The inner block closes the file, so its content is on disk before the
        // program reads it.
        QFile prefs(configFolder() + QStringLiteral("/preferences.json"));
        ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
        prefs.write(R"({"auto_update_check_enabled":false})");
    }
    // Gives the id of the first visible window with exactly this title, or an empty string. The
    // title is escaped because xdotool reads it as a regular expression, in which the question
    // mark of "Launch at login?" would have a meaning of its own.
    const auto windowNamed = [&](const QString& name) {
        const X11Session::Output out =
            session.run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^") + QRegularExpression::escape(name) + u'$'});
        return QString::fromUtf8(out.out).trimmed().section(u'\n', 0, 0);
    };
    const auto start = [&](QProcess& app, QByteArray& log) {
        QProcessEnvironment env = session.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_profile.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tandry.*=true"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        // Connected before the start so that early output isn't lost.
        QObject::connect(&app, &QProcess::readyRead, [&] { log += app.readAll(); });
        app.start(QStringLiteral(TANDRY_CLI_PATH), {});
        ASSERT_TRUE(app.waitForStarted(10000));
    };
    const auto stop = [](QProcess& app) {
        // A kill gives the program no chance to save on exit. What the second start depends on
        // must be on disk before this is called.
        app.kill();
        app.waitForFinished(5000);
    };
    // Stops the program however the test ends.
    struct Stopper {
        QProcess& app;
        // A failed ASSERT_ returns from the middle of the test. This object is declared after its
        // QProcess and so is destroyed first, while app still exists. After a normal stop() it
        // finds nothing to do.
        ~Stopper() {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished(5000);
            }
        }
    };

    // Declared outside both blocks because the output handlers keep adding to it for as long as
    // their process object lives.
    QByteArray log;
    {
        QProcess app;
        Stopper stopper{app};
        start(app, log);
        QString welcome;
        ASSERT_TRUE(X11Session::waitUntil(
            [&] { return !(welcome = windowNamed(QStringLiteral("Welcome to Tandry Text"))).isEmpty(); }, 20s))
            << log.toStdString();
        // With --sync the call returns only once the window is active; otherwise the Escape that
        // follows could go elsewhere.
        session.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), welcome});
        session.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        // Closed however: onboarding counts as done, and the launch-at-login prompt follows.
        ASSERT_TRUE(X11Session::waitUntil(
            [&] { return windowNamed(QStringLiteral("Welcome to Tandry Text")).isEmpty(); }, 10s));
        ASSERT_TRUE(X11Session::waitUntil(
            [&] {
                QFile prefs(configFolder() + QStringLiteral("/preferences.json"));
                if (!prefs.open(QIODevice::ReadOnly))
                    return false;
                // The program may be writing the file at this moment. With exceptions off, half a
                // file gives a value that is not an object, and the next poll tries again.
                const json stored = json::parse(prefs.readAll().toStdString(), nullptr, false);
                return stored.is_object() && stored.value("has_completed_onboarding", false) == true;
            },
            10s));
        EXPECT_TRUE(
            X11Session::waitUntil([&] { return !windowNamed(QStringLiteral("Launch at login?")).isEmpty(); }, 10s));
        stop(app);
    }
    // Same profile, new process. The log is emptied so that a failure shows only the output of the
    // second start.
    log.clear();
    {
        QProcess app;
        Stopper stopper{app};
        start(app, log);
        // The prompt's second showing proves the start went past onboarding.
        ASSERT_TRUE(
            X11Session::waitUntil([&] { return !windowNamed(QStringLiteral("Launch at login?")).isEmpty(); }, 20s))
            << log.toStdString();
        EXPECT_TRUE(windowNamed(QStringLiteral("Welcome to Tandry Text")).isEmpty());
        stop(app);
    }
}

} // namespace
