#pragma once

// What the widget perf logs share: an application state in a temporary
// folder with no keyring behind it, an offscreen display unless one is
// chosen, and timing figures in milliseconds.

#include "ai/keys/api_key_store.h"
#include "state/app_state.h"
#include "state/custom_presets_notifier.h"
#include "ui/theme/theme_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

// No keys: a bench never touches a keyring.
class NoCredentials final : public CredentialBackend {
public:
    QCoro::Task<CredentialOutcome> read(QString) override {
        co_return CredentialOutcome{CredentialStatus::notFound, {}, {}};
    }
    QCoro::Task<CredentialOutcome> write(QString, QString) override {
        co_return CredentialOutcome{CredentialStatus::ok, {}, {}};
    }
    QCoro::Task<CredentialOutcome> remove(QString) override {
        co_return CredentialOutcome{CredentialStatus::ok, {}, {}};
    }
};

// Draws offscreen unless QT_QPA_PLATFORM names a platform; call before the
// application object is made.
inline void useOffscreenUnlessChosen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The application object of a perf log that stands in for the real program:
// offscreen unless chosen, named like it, and with the configuration and data
// folders moved into `profileDir` so that a run leaves the user's profile alone.
inline std::unique_ptr<QApplication> makeApplication(int& argc, char** argv, const QString& profileDir) {
    useOffscreenUnlessChosen();
    qputenv("XDG_CONFIG_HOME", (profileDir + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (profileDir + QStringLiteral("/data")).toUtf8());
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tandry-text"));
    return app;
}

// The application's state with its preferences and data in `dir`, English
// as the system language and no keyring.
inline std::unique_ptr<AppState> makeAppState(const QString& dir) {
    AppState::Options options;
    options.preferencesPath = dir + QStringLiteral("/preferences.json");
    options.dataDirectory = dir + QStringLiteral("/data");
    options.systemLanguageCode = QStringLiteral("en");
    options.credentialBackend = std::make_unique<NoCredentials>();
    return std::make_unique<AppState>(std::move(options));
}

// The light theme, applied to the application.
inline std::unique_ptr<ThemeManager> makeLightTheme(AppState& state) {
    auto theme = std::make_unique<ThemeManager>(state.appSettings(), [] { return false; });
    theme->applyToApplication();
    return theme;
}

// Adds `count` custom transforms whose names share the words "preset" and
// "letters", so that a search matches many rows.
inline void addCustomPresets(AppState& state, int count) {
    for (int i = 0; i < count; ++i)
        state.customPresets().add(QStringLiteral("Preset %1 for letters").arg(i),
                                  QStringLiteral("Rewrite the text in style number %1").arg(i), std::nullopt,
                                  ModelTier::standard);
}

inline double ms(qint64 ns) {
    return double(ns) / 1e6;
}

// The `p` quantile (0 to 1) of `samples` in nanoseconds, in milliseconds.
inline double percentile(std::vector<qint64> samples, double p) {
    std::sort(samples.begin(), samples.end());
    const size_t i = std::min(samples.size() - 1, size_t(p * double(samples.size())));
    return ms(samples[i]);
}

// Types each of `words` into `field` `rounds` times, timing every keystroke
// until `viewport` is repainted (the list as the next frame draws it); after
// each word the field is cleared and `afterWord` runs.
inline std::vector<qint64> timeKeystrokes(QLineEdit* field, QWidget* viewport, const QStringList& words, int rounds,
                                          const std::function<void()>& afterWord = {}) {
    std::vector<qint64> samples;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& word : words) {
            for (const QChar c : word) {
                timer.start();
                QTest::keyClick(field, c.toLatin1());
                viewport->repaint();
                samples.push_back(timer.nsecsElapsed());
            }
            field->clear();
            if (afterWord)
                afterWord();
        }
    }
    return samples;
}

} // namespace bench
