#pragma once

#include "ai/keys/api_key_store.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class AllTransformsNotifier;
class ApiKeyStore;
class AppDatabase;
class AppModeNotifier;
class AppSettingsNotifier;
class CustomPresetsNotifier;
class UserCommandsNotifier;
class ExpandedGroupsNotifier;
class FilteredTransformsNotifier;
class HistoryDao;
class HotkeyRecordingNotifier;
class ModelConfigNotifier;
class ModelDiscoveryService;
class CapturedTextNotifier;
class PaletteTransformsNotifier;
class PaletteWorkingTextNotifier;
class PinnedTransformsNotifier;
class PricingCatalog;
class PricingCatalogSource;
class RecentHistoryNotifier;
class QNetworkAccessManager;
class TransformExecutor;
class PreferenceStore;
class SearchQueryNotifier;
class SelectedTransformIdNotifier;
class TransformHotkeysNotifier;
class TransformRegistry;
class UpdateConfig;
class UpdateScheduler;
class UpdateService;
class UsageRecorder;

// The composition root: owns every shared state holder and long-lived service
// and hands out references. Holders are created on first use and live as long
// as the state; the command line and the tray application each build one, and
// tests build their own with a temporary profile and fake backends.
class AppState final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // preferences.json; empty means the per-user default.
        QString preferencesPath;
        // For commands that only read: the preference file is never written
        // (changes made while running stay in memory).
        bool readOnlyPreferences = false;
        // Folder of tandry_text.db; empty means the per-user data folder.
        QString dataDirectory;
        // System locale language (canonical code); empty means the running system's.
        QString systemLanguageCode;
        // Release origin of the update feed; empty means the build's own.
        QString releaseOrigin;
        // Credential store; none means the system's (Secret Service / Credential Manager).
        std::unique_ptr<CredentialBackend> credentialBackend;
        // Time source; none means the system clock.
        std::unique_ptr<Clock> clock;
        // The price table shipped with the application; empty means the built-in resource.
        QString shippedPricingPath;
        // Public pricing feed; empty means the real one.
        QString pricingFeedUrl;
    };

    AppState();
    explicit AppState(Options options, QObject* parent = nullptr);
    ~AppState() override;

    const QString& appVersion() const;

    PreferenceStore& preferences();
    AppSettingsNotifier& appSettings();

    const TransformRegistry& transformRegistry();
    CustomPresetsNotifier& customPresets();
    UserCommandsNotifier& userCommands();
    AllTransformsNotifier& allTransforms();
    SearchQueryNotifier& searchQuery();
    FilteredTransformsNotifier& filteredTransforms();
    PinnedTransformsNotifier& pinnedTransforms();
    PaletteTransformsNotifier& paletteTransforms();
    ExpandedGroupsNotifier& expandedGroups();
    SelectedTransformIdNotifier& selectedTransformId();

    TransformHotkeysNotifier& transformHotkeys();
    HotkeyRecordingNotifier& hotkeyRecordingActive();

    AppModeNotifier& appMode();
    // The last capture, and the text the palette has reached from it.
    CapturedTextNotifier& capturedText();
    PaletteWorkingTextNotifier& paletteWorkingText();
    // The window class of the application of the last capture, when known
    // (user commands see it as TANDRY_SOURCE_APP).
    const std::optional<QString>& capturedSourceApp() const;
    void setCapturedSourceApp(std::optional<QString> windowClass);

    ModelConfigNotifier& modelConfig();
    ApiKeyStore& apiKeys();

    // One access manager for every HTTP client of the application.
    QNetworkAccessManager& network();
    // Filled from the shipped copy and the cached download on first use; the
    // tray application refreshes it through pricingSource().warmUp().
    PricingCatalog& pricingCatalog();
    PricingCatalogSource& pricingSource();
    const TransformExecutor& transformExecutor();
    // Model lists, remembered for the run.
    ModelDiscoveryService& modelDiscovery();

    AppDatabase& database();
    HistoryDao& history();
    // The most recent history records, read in the background; refresh it after an insert.
    RecentHistoryNotifier& recentHistory();
    UsageRecorder& usageRecorder();

    const UpdateConfig& updateConfig();
    UpdateService& updateService();
    UpdateScheduler& updateScheduler();

    const Clock& clock();

private:
    struct Holders;
    Options m_options;
    std::unique_ptr<Holders> m_holders;
};
