#pragma once

// A temporary profile with a real preference file, a real SQLite database, a
// recording credential store, a fake clock and a local server that plays an
// OpenAI-compatible endpoint listing three models with prices.

#include "support/fake_clock.h"
#include "support/fake_credential_backend.h"
#include "support/local_http_server.h"
#include "support/test_app_state.h"

#include "state/app_state.h"
#include "ui/theme/theme_manager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class AiSettingsFixture : public ::testing::Test {
protected:
    // The listing the local server answers on /v1/models: two models with
    // OpenRouter-style prices (dollars per token, as text) and one without.
    static QByteArray modelListing() {
        return R"({"object":"list","data":[
            {"id":"zeta-small","name":"Zeta Small","pricing":{"prompt":"0.0000005","completion":"0.0000015"}},
            {"id":"alpha-large","name":"Alpha Large","pricing":{"prompt":"0.000003","completion":"0.000015"}},
            {"id":"local-mini"}]})";
    }

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listen());
        m_server.setHandler([](const HttpRequest& request) {
            if (request.path() == "/v1/models")
                return HttpResponse::json(modelListing());
            return HttpResponse::json(R"({"error":{"message":"no such path"}})", 404);
        });
        auto credentials = std::make_unique<FakeCredentialBackend>();
        m_credentials = credentials.get();
        auto clock = std::make_unique<FakeClock>();
        m_clock = clock.get();
        m_state =
            makeTestAppState(m_dir, {.pricingFeedUrl = m_server.url(QStringLiteral("/pricing/api.json")).toString(),
                                     .credentialBackend = std::move(credentials),
                                     .clock = std::move(clock)});
        m_theme = std::make_unique<ThemeManager>(m_state->appSettings(), [] { return false; });
        m_theme->applyToApplication();
    }

    void TearDown() override {
        m_theme.reset();
        m_state.reset();
    }

    QString serverV1() const { return m_server.baseUrl().toString() + QStringLiteral("/v1"); }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    FakeCredentialBackend* m_credentials = nullptr;
    FakeClock* m_clock = nullptr;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ThemeManager> m_theme;
};
