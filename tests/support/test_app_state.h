#pragma once

#include "state/app_state.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// What a test may change in the application state it builds; everything else
// is the same for every test. Every member has an initializer, so that a
// caller names only what it changes.
struct TestAppStateOptions {
    // The system language the state starts from.
    QString systemLanguageCode = QStringLiteral("en");
    // Release origin of the update feed; empty means the build's own.
    QString releaseOrigin{};
    // Public pricing feed; empty means the real one.
    QString pricingFeedUrl{};
    // Credential store; none means a fresh FakeCredentialBackend.
    std::unique_ptr<CredentialBackend> credentialBackend{};
    // Time source; none means the system clock.
    std::unique_ptr<Clock> clock{};
};

// Options for a state whose preferences.json and data folder lie in `dir`,
// with `extra` applied; no test touches the real profile or keyring.
AppState::Options testAppStateOptions(const QTemporaryDir& dir, TestAppStateOptions extra = {});

// The application state made from testAppStateOptions(dir, extra).
std::unique_ptr<AppState> makeTestAppState(const QTemporaryDir& dir, TestAppStateOptions extra = {});
