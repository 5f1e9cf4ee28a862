/*
 * Builds the application's notifiers, stores and services on demand and keeps one of each for the
 * life of the state. A typical accessor hands lazy() its slot in Holders and a factory, and the
 * factory calls other accessors for what it needs, so one call can create a whole chain down to
 * the preference store or the database. Options, taken at construction, supply paths and
 * substitutes. Because holders are built on one another, ~Holders takes them down in a set order.
 * No lock guards the slots, so first use must not happen on two threads at once.
 */
#include "state/app_state.h"

#include "state/app_state_run_context.h"

#include "ai/clients/chat_provider_factory.h"
#include "ai/keys/api_key_store.h"
#include "ai/model_discovery_service.h"
#include "ai/pricing/pricing_catalog.h"
#include "ai/pricing/pricing_catalog_source.h"
#include "ai/usage/database_usage_recorder.h"
#include "core/database/daos/history_dao.h"
#include "core/database/database.h"
#include "core/i18n/language_catalog.h"
#include "core/preferences/preference_store.h"
#include "core/utils/clock.h"
#include "core/utils/profile_folders.h"
#include "state/all_transforms_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/captured_text_notifier.h"
#include "state/custom_presets_notifier.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/hotkey_recording_notifier.h"
#include "state/model_config_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/palette_working_text_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/recent_history_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "state/transform_hotkeys_notifier.h"
#include "state/user_commands_notifier.h"
#include "transforms/families/translation_transforms.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"
#include "updates/update_config.h"
#include "updates/update_scheduler.h"
#include "updates/update_service.h"

#include <QNetworkAccessManager>

namespace {

// Creates the holder on first use; later calls return the same object.
template <typename T, typename Factory> T& lazy(std::unique_ptr<T>& slot, Factory&& make) {
    // The slot is assigned only after make() returns. A factory that asked for its own holder
    // would find it still empty and recurse without end, so dependencies must not form a circle.
    // If make() throws, the slot stays empty and the next call tries again.
    if (!slot)
        slot = make();
    return *slot;
}

} // namespace

// Slots start out null and are filled by the accessors, apart from the clock and a credential
// backend from Options, which the constructor sets. Members that the destructor does not reset by
// name, such as registry, searchQuery, updateConfig and network, are destroyed after its body has
// run, when the objects built on them are already gone.
struct AppState::Holders {
    QString version = QStringLiteral(TANDRY_VERSION);
    std::unique_ptr<Clock> clock;
    std::unique_ptr<PreferenceStore> preferences;
    std::unique_ptr<AppSettingsNotifier> settings;
    std::unique_ptr<TransformRegistry> registry;
    std::optional<QString> capturedSourceApp;
    std::unique_ptr<CustomPresetsNotifier> presets;
    std::unique_ptr<UserCommandsNotifier> commands;
    std::unique_ptr<AllTransformsNotifier> allTransforms;
    std::unique_ptr<SearchQueryNotifier> searchQuery;
    std::unique_ptr<FilteredTransformsNotifier> filtered;
    std::unique_ptr<PinnedTransformsNotifier> pinned;
    std::unique_ptr<PaletteTransformsNotifier> palette;
    std::unique_ptr<ExpandedGroupsNotifier> expanded;
    std::unique_ptr<SelectedTransformIdNotifier> selected;
    std::unique_ptr<TransformHotkeysNotifier> hotkeys;
    std::unique_ptr<HotkeyRecordingNotifier> recording;
    std::unique_ptr<AppModeNotifier> mode;
    std::unique_ptr<CapturedTextNotifier> capturedText;
    std::unique_ptr<PaletteWorkingTextNotifier> workingText;
    std::unique_ptr<ModelConfigNotifier> modelConfig;
    std::unique_ptr<CredentialBackend> credentials;
    std::unique_ptr<ApiKeyStore> apiKeys;
    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<DatabaseUsageRecorder> usageRecorder;
    std::unique_ptr<RecentHistoryNotifier> recentHistory;
    std::unique_ptr<UpdateConfig> updateConfig;
    std::unique_ptr<UpdateService> updateService;
    std::unique_ptr<UpdateScheduler> updateScheduler;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<PricingCatalog> pricing;
    // Filled by the factory in pricingCatalog(), together with `pricing`, which it works on.
    std::unique_ptr<PricingCatalogSource> pricingSource;
    // Filled by transformExecutor() just before the executor that uses it.
    std::unique_ptr<AppStateRunContext> runContext;
    std::unique_ptr<TransformExecutor> executor;
    std::unique_ptr<ModelDiscoveryService> discovery;

    // Destroy the dependants before what they depend on (reverse of creation order
    // is not guaranteed by lazy creation, so it is spelled out here).
    ~Holders() {
        // reset() on a slot that was never filled does nothing, so the list fits whatever was
        // created. The discovery service goes while the network manager its callback refers to
        // still exists.
        discovery.reset();
        executor.reset();
        runContext.reset();
        pricingSource.reset();
        pricing.reset();
        // The scheduler's callbacks refer to settings and updateService, so both must outlive it.
        updateScheduler.reset();
        updateService.reset();
        // The recorder and the recent history were built on DAOs taken from the database, so they
        // go before it.
        usageRecorder.reset();
        recentHistory.reset();
        database.reset();
        apiKeys.reset();
        credentials.reset();
        modelConfig.reset();
        // Takes the transform chain down from its end: palette was built on filtered and pinned,
        // filtered on allTransforms, and allTransforms on presets, commands and settings.
        palette.reset();
        filtered.reset();
        allTransforms.reset();
        presets.reset();
        commands.reset();
        pinned.reset();
        expanded.reset();
        hotkeys.reset();
        settings.reset();
        // Last in the list, because settings, presets, commands, pinned, expanded, hotkeys,
        // modelConfig and the update scheduler were all given this store.
        preferences.reset();
    }
};

AppState::AppState() : AppState(Options()) {}

AppState::AppState(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_holders(std::make_unique<Holders>()) {
    // Set here rather than on first use, so clock() can dereference its slot without a check.
    m_holders->clock = m_options.clock ? std::move(m_options.clock) : std::make_unique<SystemClock>();
    // May be null; apiKeys() then supplies the keychain backend. After the move Holders is the
    // sole owner.
    m_holders->credentials = std::move(m_options.credentialBackend);
}

// Defaulted here, where Holders is a complete type; the unique_ptr to it could not be destroyed
// where the struct is only declared.
AppState::~AppState() = default;

const QString& AppState::appVersion() const {
    return m_holders->version;
}

const Clock& AppState::clock() {
    return *m_holders->clock;
}

PreferenceStore& AppState::preferences() {
    return lazy(m_holders->preferences, [this] {
        const QString path =
            m_options.preferencesPath.isEmpty() ? PreferenceStore::defaultFilePath() : m_options.preferencesPath;
        // Access is chosen once, when the store is created, and everything built on preferences()
        // shares it.
        return std::make_unique<PreferenceStore>(path, m_options.readOnlyPreferences
                                                           ? PreferenceStore::Access::readOnly
                                                           : PreferenceStore::Access::readWrite);
    });
}

AppSettingsNotifier& AppState::appSettings() {
    return lazy(m_holders->settings, [this] {
        const QString language = m_options.systemLanguageCode.isEmpty() ? AppSettingsNotifier::systemLanguageCode()
                                                                        : m_options.systemLanguageCode;
        return std::make_unique<AppSettingsNotifier>(preferences(), language);
    });
}

const TransformRegistry& AppState::transformRegistry() {
    return lazy(m_holders->registry, [] { return std::make_unique<TransformRegistry>(); });
}

CustomPresetsNotifier& AppState::customPresets() {
    return lazy(m_holders->presets, [this] {
        // Every id the program gives out itself: the built-ins, and a
        // translation transform for every language that can become a favourite
        // (the favourites change while the program runs; a preset's id must not).
        QSet<QString> reservedIds;
        for (const TransformDefinition& transform : transformRegistry().all())
            reservedIds.insert(transform.id);
        for (const Language& language : LanguageCatalog::all())
            reservedIds.insert(translationTransformId(language.code));
        // The empty MicrosClock makes the notifier read the system time itself, so a clock passed
        // in Options has no effect on new preset ids.
        return std::make_unique<CustomPresetsNotifier>(preferences(), CustomPresetsNotifier::MicrosClock(),
                                                       std::move(reservedIds));
    });
}

const std::optional<QString>& AppState::capturedSourceApp() const {
    return m_holders->capturedSourceApp;
}

// A plain value and not a notifier: nobody is told of the change, and a reference obtained earlier
// from capturedSourceApp() shows the new value. Passing nullopt clears it.
void AppState::setCapturedSourceApp(std::optional<QString> windowClass) {
    m_holders->capturedSourceApp = std::move(windowClass);
}

UserCommandsNotifier& AppState::userCommands() {
    return lazy(m_holders->commands, [this] { return std::make_unique<UserCommandsNotifier>(preferences()); });
}

AllTransformsNotifier& AppState::allTransforms() {
    return lazy(m_holders->allTransforms, [this] {
        // C++ leaves the evaluation order of these arguments open, so on first use the four
        // sources may be created in any sequence. Teardown therefore cannot rely on creation
        // order.
        return std::make_unique<AllTransformsNotifier>(transformRegistry(), customPresets(), appSettings(),
                                                       userCommands());
    });
}

SearchQueryNotifier& AppState::searchQuery() {
    return lazy(m_holders->searchQuery, [] { return std::make_unique<SearchQueryNotifier>(); });
}

FilteredTransformsNotifier& AppState::filteredTransforms() {
    return lazy(m_holders->filtered,
                [this] { return std::make_unique<FilteredTransformsNotifier>(allTransforms(), searchQuery()); });
}

PinnedTransformsNotifier& AppState::pinnedTransforms() {
    return lazy(m_holders->pinned, [this] { return std::make_unique<PinnedTransformsNotifier>(preferences()); });
}

PaletteTransformsNotifier& AppState::paletteTransforms() {
    return lazy(m_holders->palette, [this] {
        // First use builds from the bottom up: filteredTransforms() needs allTransforms(), which
        // needs the registry, presets, settings and commands. The filter and the palette are given
        // the same searchQuery() object, so both work from one query.
        return std::make_unique<PaletteTransformsNotifier>(filteredTransforms(), searchQuery(), pinnedTransforms());
    });
}

ExpandedGroupsNotifier& AppState::expandedGroups() {
    return lazy(m_holders->expanded, [this] { return std::make_unique<ExpandedGroupsNotifier>(preferences()); });
}

SelectedTransformIdNotifier& AppState::selectedTransformId() {
    return lazy(m_holders->selected, [] { return std::make_unique<SelectedTransformIdNotifier>(); });
}

TransformHotkeysNotifier& AppState::transformHotkeys() {
    return lazy(m_holders->hotkeys, [this] { return std::make_unique<TransformHotkeysNotifier>(preferences()); });
}

HotkeyRecordingNotifier& AppState::hotkeyRecordingActive() {
    return lazy(m_holders->recording, [] { return std::make_unique<HotkeyRecordingNotifier>(); });
}

AppModeNotifier& AppState::appMode() {
    return lazy(m_holders->mode, [] { return std::make_unique<AppModeNotifier>(); });
}

CapturedTextNotifier& AppState::capturedText() {
    return lazy(m_holders->capturedText, [] { return std::make_unique<CapturedTextNotifier>(); });
}

PaletteWorkingTextNotifier& AppState::paletteWorkingText() {
    return lazy(m_holders->workingText, [] { return std::make_unique<PaletteWorkingTextNotifier>(); });
}

ModelConfigNotifier& AppState::modelConfig() {
    return lazy(m_holders->modelConfig, [this] { return std::make_unique<ModelConfigNotifier>(preferences()); });
}

ApiKeyStore& AppState::apiKeys() {
    return lazy(m_holders->apiKeys, [this] {
        // Fills a gap only: a backend from Options is already in the slot and stays. The backend
        // is kept in Holders because the key store is given a reference to it, not ownership.
        if (!m_holders->credentials)
            m_holders->credentials = std::make_unique<KeychainCredentialBackend>();
        return std::make_unique<ApiKeyStore>(*m_holders->credentials);
    });
}

AppDatabase& AppState::database() {
    // The folder is passed on as given, even when empty; no default is filled in here, unlike in
    // pricingCatalog().
    return lazy(m_holders->database, [this] { return std::make_unique<AppDatabase>(m_options.dataDirectory); });
}

// Has no slot of its own: asking for the DAO creates the database holder if needed.
HistoryDao& AppState::history() {
    return database().historyDao();
}

RecentHistoryNotifier& AppState::recentHistory() {
    return lazy(m_holders->recentHistory, [this] { return std::make_unique<RecentHistoryNotifier>(history()); });
}

QNetworkAccessManager& AppState::network() {
    return lazy(m_holders->network, [] { return std::make_unique<QNetworkAccessManager>(); });
}

PricingCatalogSource& AppState::pricingSource() {
    // Called for its side effect, since its factory fills the pricingSource slot. Without it the
    // dereference below would hit a null pointer on first use.
    pricingCatalog();
    return *m_holders->pricingSource;
}

PricingCatalog& AppState::pricingCatalog() {
    return lazy(m_holders->pricing, [this] {
        auto catalog = std::make_unique<PricingCatalog>();
        const QString shipped = m_options.shippedPricingPath.isEmpty() ? QStringLiteral(":/assets/model_pricing.json")
                                                                       : m_options.shippedPricingPath;
        // Setting dataDirectory moves the price cache along with the database.
        const QString cacheDirectory =
            m_options.dataDirectory.isEmpty() ? profile_folders::dataFolder() : m_options.dataDirectory;
        const QUrl feed = m_options.pricingFeedUrl.isEmpty()
                              ? QUrl(QString::fromLatin1(PricingCatalogSource::kDefaultFeedUrl))
                              : QUrl(m_options.pricingFeedUrl);
        // The source is given *catalog while the catalog is still a local. Returning the
        // unique_ptr moves only the pointer, so the object keeps its address and the reference
        // stays valid.
        m_holders->pricingSource =
            std::make_unique<PricingCatalogSource>(*catalog, clock(), shipped, cacheDirectory, feed, &network());
        // Both loads have run before a first caller gets the catalog, the shipped table first and
        // the cached download after it.
        m_holders->pricingSource->loadShipped();
        m_holders->pricingSource->loadCache();
        return catalog;
    });
}

const TransformExecutor& AppState::transformExecutor() {
    return lazy(m_holders->executor, [this] {
        // Creating the context builds no other holder; it keeps a reference to this state and
        // calls the accessors when a run asks. It must exist before the executor, which is built
        // on it.
        m_holders->runContext = std::make_unique<AppStateRunContext>(*this);
        return std::make_unique<TransformExecutor>(*m_holders->runContext);
    });
}

ModelDiscoveryService& AppState::modelDiscovery() {
    return lazy(m_holders->discovery, [this] {
        // Fetched before the service is made, so the callback can hold a plain reference.
        // Provider, key and base URL arrive with each call and are not kept here.
        QNetworkAccessManager& manager = network();
        return std::make_unique<ModelDiscoveryService>([&manager](AiProvider provider,
                                                                  const std::optional<QString>& apiKey,
                                                                  const std::optional<QString>& baseUrl) {
            return createChatProvider(provider, apiKey, baseUrl, manager);
        });
    });
}

// The slot holds the concrete type while callers see the interface. First use creates the database
// as well.
UsageRecorder& AppState::usageRecorder() {
    return lazy(m_holders->usageRecorder,
                [this] { return std::make_unique<DatabaseUsageRecorder>(database().usageDao()); });
}

const UpdateConfig& AppState::updateConfig() {
    return lazy(m_holders->updateConfig, [this] {
        return std::make_unique<UpdateConfig>(m_options.releaseOrigin.isEmpty()
                                                  ? buildTandryUpdateConfig(appVersion())
                                                  : buildTandryUpdateConfig(appVersion(), m_options.releaseOrigin));
    });
}

UpdateService& AppState::updateService() {
    return lazy(m_holders->updateService, [this] { return std::make_unique<UpdateService>(updateConfig()); });
}

UpdateScheduler& AppState::updateScheduler() {
    return lazy(m_holders->updateScheduler, [this] {
        AppSettingsNotifier& settings = appSettings();
        // The hooks read the settings anew at each call, so changes apply without rebuilding the
        // scheduler: once autoUpdateCheckEnabled goes from true to false, the next call of the
        // first hook returns false.
        UpdateSchedulerSettings hooks{
            [&settings] { return settings.value().autoUpdateCheckEnabled; },
            [&settings] { return settings.value().skippedUpdateVersion; },
            [&settings](const QString& version) { settings.skipUpdateVersion(version); },
        };
        // Created now, so the check callback only has to use a service that already exists.
        UpdateService& service = updateService();
        return std::make_unique<UpdateScheduler>(
            updateConfig().channel(), [&service] { return service.checkForUpdate(); }, std::move(hooks), preferences(),
            clock(), &settings);
    });
}
