/*
 * Fills the options of an AppState from a temporary folder and a test's own changes, and builds
 * the state from them. The extras are taken by value and moved onwards, because their unique_ptr
 * members cannot be copied; the folder has to outlive the state that uses its paths.
 */
#include "support/test_app_state.h"

#include "support/fake_credential_backend.h"

AppState::Options testAppStateOptions(const QTemporaryDir& dir, TestAppStateOptions extra) {
    AppState::Options options;
    options.preferencesPath = dir.filePath(QStringLiteral("preferences.json"));
    options.dataDirectory = dir.filePath(QStringLiteral("data"));
    options.systemLanguageCode = std::move(extra.systemLanguageCode);
    options.releaseOrigin = std::move(extra.releaseOrigin);
    options.pricingFeedUrl = std::move(extra.pricingFeedUrl);
    options.credentialBackend =
        extra.credentialBackend ? std::move(extra.credentialBackend) : std::make_unique<FakeCredentialBackend>();
    options.clock = std::move(extra.clock);
    return options;
}

std::unique_ptr<AppState> makeTestAppState(const QTemporaryDir& dir, TestAppStateOptions extra) {
    return std::make_unique<AppState>(testAppStateOptions(dir, std::move(extra)));
}
