/*
 * Holds the AI settings as values that are copied on change, and converts them to and from stored
 * JSON. Lookups in ModelConfig go through activeConfig, which falls back to catalogue defaults,
 * and the edits of the active provider's settings end in withActiveEntry. Stored text enters
 * through parseText and parse, which chooses between the strict fromJson and the lenient reading
 * of an older form. Both classes keep at most one entry per key; equality and lookups rely on
 * that.
 */
#include "ai/model_config.h"
#include "core/utils/stored_json.h"

#include "core/utils/ecma_text.h"

#include <QHashFunctions>

using json = nlohmann::ordered_json;

namespace {

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// None is written as an explicit null, not left out, so fromJson can restore a tier that is listed
// but has no model of its own.
json optionalText(const std::optional<QString>& text) {
    return text ? json(text->toStdString()) : json(nullptr);
}

QString optionalTextString(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("null");
}

// Sets `key` in an insertion-ordered list of pairs: an existing key keeps its place.
template <typename K, typename V> void putEntry(QList<std::pair<K, V>>& entries, K key, V value) {
    // Setting light to c in {light: a, standard: b} gives {light: c, standard: b}; setting
    // advanced instead adds it at the end.
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries.append({key, std::move(value)});
}

// Compares two lists as maps. Equal sizes plus a match in `b` for every entry of `a` is enough
// only because keys are unique; with repeated keys, {x, x} would wrongly equal {x, y}.
template <typename K, typename V> bool sameEntries(const QList<std::pair<K, V>>& a, const QList<std::pair<K, V>>& b) {
    if (a.size() != b.size())
        return false;
    for (const auto& entry : a) {
        const auto match =
            std::find_if(b.begin(), b.end(), [&](const auto& other) { return other.first == entry.first; });
        if (match == b.end() || !(match->second == entry.second))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- ProviderConfig

ProviderConfig::ProviderConfig(const QList<TierModel>& tierModels, std::optional<QString> baseUrl)
    : m_baseUrl(std::move(baseUrl)) {
    // Entries are added one by one instead of copying the list, so repeated tiers collapse into
    // one entry before anything searches or compares them.
    for (const TierModel& entry : tierModels)
        putEntry(m_tierModels, entry.first, entry.second);
}

// The catalogue identifiers are copied into the entry. Once there they count as chosen models, so
// a stored configuration keeps them even if the catalogue later names others. A tier without a
// catalogue model is left out, not mapped to none.
ProviderConfig ProviderConfig::defaultsFor(AiProvider provider, ModelTierGroup group) {
    QList<TierModel> tierModels;
    for (ModelTier tier : kAllModelTiers) {
        if (const auto model = ModelCatalog::defaultModel(provider, tier, group))
            tierModels.append({tier, model->id});
    }
    return ProviderConfig(tierModels);
}

// A missing tier and a tier mapped to none give the same answer here; code that must tell them
// apart has to look at tierModels().
std::optional<QString> ProviderConfig::tierModel(ModelTier tier) const {
    for (const TierModel& entry : m_tierModels) {
        if (entry.first == tier)
            return entry.second;
    }
    return std::nullopt;
}

// Passing none does not remove the tier: the entry stays with no model and is written as null. The
// result therefore differs under operator== from a configuration that never listed the tier.
ProviderConfig ProviderConfig::withTierModel(ModelTier tier, std::optional<QString> modelId) const {
    ProviderConfig copy = *this;
    putEntry(copy.m_tierModels, tier, std::move(modelId));
    return copy;
}

ProviderConfig ProviderConfig::withBaseUrlValue(std::optional<QString> baseUrl) const {
    ProviderConfig copy = *this;
    copy.m_baseUrl = std::move(baseUrl);
    return copy;
}

json ProviderConfig::toJson() const {
    // Starting from object() matters when there are no tiers: a default-constructed json would be
    // written as null instead of {}.
    json tiers = json::object();
    for (const TierModel& entry : m_tierModels)
        tiers[modelTierKey(entry.first).toStdString()] = optionalText(entry.second);
    json object = json::object();
    object["tierModels"] = std::move(tiers);
    object["baseUrl"] = optionalText(m_baseUrl);
    return object;
}

Result<ProviderConfig> ProviderConfig::fromJson(const json& object) {
    if (!object.is_object())
        return Result<ProviderConfig>::failure(QStringLiteral("provider settings are not an object"));

    QList<TierModel> tierModels;
    const auto tiers = object.find("tierModels");
    // An absent or null "tierModels" gives an empty list, which is valid; any other value that is
    // not an object is an error.
    if (tiers != object.end() && !tiers->is_null()) {
        if (!tiers->is_object())
            return Result<ProviderConfig>::failure(QStringLiteral("\"tierModels\" is not an object"));
        // ordered_json iterates in insertion order, so the tiers keep the order of the stored
        // text. The first unknown tier or wrongly typed model rejects the whole object; no partial
        // result is returned.
        for (auto it = tiers->begin(); it != tiers->end(); ++it) {
            const auto tier = modelTierFromKey(fromStd(it.key()));
            if (!tier)
                return Result<ProviderConfig>::failure(QStringLiteral("unknown tier \"%1\"").arg(fromStd(it.key())));
            if (it->is_string())
                tierModels.append({*tier, fromStd(it->get<std::string>())});
            else if (it->is_null())
                tierModels.append({*tier, std::nullopt});
            else
                return Result<ProviderConfig>::failure(
                    QStringLiteral("model of tier \"%1\" is not text").arg(fromStd(it.key())));
        }
    }

    std::optional<QString> baseUrl;
    const auto url = object.find("baseUrl");
    if (url != object.end() && !url->is_null()) {
        if (!url->is_string())
            return Result<ProviderConfig>::failure(QStringLiteral("\"baseUrl\" is not text"));
        baseUrl = fromStd(url->get<std::string>());
    }
    return Result<ProviderConfig>::success(ProviderConfig(tierModels, baseUrl));
}

QString ProviderConfig::toString() const {
    QStringList tiers;
    for (const TierModel& entry : m_tierModels)
        tiers.append(modelTierKey(entry.first) + QStringLiteral(": ") + optionalTextString(entry.second));
    return QStringLiteral("ProviderConfig(tierModels: {%1}, baseUrl: %2)")
        .arg(tiers.join(QStringLiteral(", ")), optionalTextString(m_baseUrl));
}

bool ProviderConfig::operator==(const ProviderConfig& other) const {
    return m_baseUrl == other.m_baseUrl && sameEntries(m_tierModels, other.m_tierModels);
}

size_t qHash(const ProviderConfig& config, size_t seed) {
    // Entries are combined with a commutative sum so the order of insertion does not matter.
    size_t entries = 0;
    // none and empty text both turn into an empty QString here, so has_value() is hashed as well
    // to tell them apart. Each entry starts from seed 0; the caller's seed enters once, in the
    // final mix.
    for (const auto& entry : config.tierModels())
        entries +=
            qHashMulti(0, static_cast<int>(entry.first), entry.second.value_or(QString()), entry.second.has_value());
    return qHashMulti(seed, entries, config.baseUrl().value_or(QString()), config.baseUrl().has_value());
}

// ------------------------------------------------------------------ ModelConfig

ModelConfig::ModelConfig() : ModelConfig(forProvider()) {}

ModelConfig::ModelConfig(AiProvider activeProvider, const QList<ProviderEntry>& providers, ModelTierGroup group)
    : m_activeProvider(activeProvider), m_group(group) {
    for (const ProviderEntry& entry : providers)
        putEntry(m_providers, entry.first, entry.second);
}

ModelConfig ModelConfig::forProvider() {
    return ModelConfig(
        AiProvider::gemini,
        {{AiProvider::gemini, ProviderConfig::defaultsFor(AiProvider::gemini, ModelTierGroup::textVision)}},
        ModelTierGroup::textVision);
}

std::optional<ProviderConfig> ModelConfig::providerConfig(AiProvider provider) const {
    for (const ProviderEntry& entry : m_providers) {
        if (entry.first == provider)
            return entry.second;
    }
    return std::nullopt;
}

// The fallback is computed for the caller and not added to m_providers, so a configuration whose
// active provider has no entry still has none after this call.
ProviderConfig ModelConfig::activeConfig() const {
    if (auto entry = providerConfig(m_activeProvider))
        return *entry;
    return ProviderConfig::defaultsFor(m_activeProvider, m_group);
}

// With an entry {light: null} and a catalogue default "m" for light, the first step finds nothing
// and the second returns "m". An entry {light: "x"} returns "x" without consulting the catalogue.
std::optional<QString> ModelConfig::modelFor(ModelTier tier) const {
    if (auto chosen = activeConfig().tierModel(tier))
        return chosen;
    if (auto fallback = ModelCatalog::defaultModel(m_activeProvider, tier, m_group))
        return fallback->id;
    return std::nullopt;
}

std::optional<QString> ModelConfig::effectiveBaseUrl() const {
    if (auto chosen = baseUrlOverride())
        return chosen;
    return aiProviderDefaultBaseUrl(m_activeProvider);
}

std::optional<QString> ModelConfig::baseUrlOverride() const {
    return activeConfig().baseUrl();
}

// Replaces the active provider's entry in a copy, or appends one if it was missing. Since callers
// pass an edited activeConfig(), the first edit of a provider without an entry also stores the
// defaults of its other tiers.
ModelConfig ModelConfig::withActiveEntry(const ProviderConfig& entry) const {
    ModelConfig copy = *this;
    putEntry(copy.m_providers, m_activeProvider, entry);
    return copy;
}

ModelConfig ModelConfig::withProvider(AiProvider provider) const {
    ModelConfig copy = *this;
    copy.m_activeProvider = provider;
    // An existing entry is left untouched, so earlier choices survive switching away and back.
    // Appending directly keeps keys unique because the lookup has just shown that there is no
    // entry. The defaults come from the current group.
    if (!providerConfig(provider))
        copy.m_providers.append({provider, ProviderConfig::defaultsFor(provider, m_group)});
    return copy;
}

ModelConfig ModelConfig::withModel(ModelTier tier, std::optional<QString> modelId) const {
    return withActiveEntry(activeConfig().withTierModel(tier, std::move(modelId)));
}

ModelConfig ModelConfig::withBaseUrl(const QString& text) const {
    const QString trimmed = ecmaTrim(text);
    std::optional<QString> baseUrl;
    if (!trimmed.isEmpty())
        baseUrl = trimmed;
    return withActiveEntry(activeConfig().withBaseUrlValue(baseUrl));
}

Result<ModelConfig> ModelConfig::withCheckedBaseUrl(const QString& text) const {
    const QString trimmed = ecmaTrim(text);
    // Blank text skips the check because here it means clearing the override, while parseBaseUrl
    // reports it as an error.
    if (!trimmed.isEmpty()) {
        const Result<QUrl> url = parseBaseUrl(trimmed);
        if (!url)
            return Result<ModelConfig>::failure(url.error());
    }
    // The trimmed text is stored as typed; the parsed QUrl serves only for the check.
    return Result<ModelConfig>::success(withBaseUrl(trimmed));
}

Result<QUrl> ModelConfig::parseBaseUrl(const QString& text) {
    const QString trimmed = ecmaTrim(text);
    if (trimmed.isEmpty())
        return Result<QUrl>::failure(QStringLiteral("The base URL is empty."));
    // StrictMode refuses malformed addresses that QUrl's default tolerant mode would try to
    // repair.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative())
        return Result<QUrl>::failure(QStringLiteral("The base URL is not a valid address."));
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return Result<QUrl>::failure(QStringLiteral("The base URL must start with http:// or https://."));
    if (url.host().isEmpty())
        return Result<QUrl>::failure(QStringLiteral("The base URL has no host name."));
    return Result<QUrl>::success(url);
}

json ModelConfig::toJson() const {
    json providers = json::object();
    for (const ProviderEntry& entry : m_providers)
        providers[aiProviderKey(entry.first).toStdString()] = entry.second.toJson();
    json object = json::object();
    object["activeProvider"] = aiProviderKey(m_activeProvider).toStdString();
    object["providers"] = std::move(providers);
    object["group"] = modelTierGroupKey(m_group).toStdString();
    return object;
}

QString ModelConfig::toJsonText() const {
    // Indent -1 gives a single line. The replace handler writes U+FFFD for invalid UTF-8, where
    // the default handler would throw.
    return fromStd(toJson().dump(-1, ' ', false, json::error_handler_t::replace));
}

Result<ModelConfig> ModelConfig::fromJson(const json& object) {
    using R = Result<ModelConfig>;
    if (!object.is_object())
        return R::failure(QStringLiteral("model configuration is not an object"));

    // This is the one required key; "providers" and "group" may be absent or null.
    const auto active = object.find("activeProvider");
    if (active == object.end() || !active->is_string())
        return R::failure(QStringLiteral("\"activeProvider\" is missing or not text"));
    const auto activeProvider = aiProviderFromKey(fromStd(active->get<std::string>()));
    if (!activeProvider)
        return R::failure(QStringLiteral("unknown provider \"%1\"").arg(fromStd(active->get<std::string>())));

    QList<ProviderEntry> providers;
    const auto entries = object.find("providers");
    if (entries != object.end() && !entries->is_null()) {
        if (!entries->is_object())
            return R::failure(QStringLiteral("\"providers\" is not an object"));
        // Inactive providers are checked as strictly as the active one: a single unknown name or
        // bad entry fails the whole configuration.
        for (auto it = entries->begin(); it != entries->end(); ++it) {
            const auto provider = aiProviderFromKey(fromStd(it.key()));
            if (!provider)
                return R::failure(QStringLiteral("unknown provider \"%1\"").arg(fromStd(it.key())));
            Result<ProviderConfig> config = ProviderConfig::fromJson(*it);
            if (!config)
                return R::failure(config.error());
            providers.append({*provider, std::move(config).value()});
        }
    }

    ModelTierGroup group = ModelTierGroup::textVision;
    const auto groupValue = object.find("group");
    if (groupValue != object.end() && !groupValue->is_null()) {
        // A value that is not text is treated like an unknown name, so 5 and "audio" end in the
        // same error. Only an absent or null group keeps the textVision default.
        const auto parsed =
            groupValue->is_string() ? modelTierGroupFromKey(fromStd(groupValue->get<std::string>())) : std::nullopt;
        if (!parsed)
            return R::failure(QStringLiteral("unknown model group"));
        group = *parsed;
    }
    // The active provider need not appear in `providers`; activeConfig supplies its defaults in
    // that case.
    return R::success(ModelConfig(*activeProvider, providers, group));
}

Result<ModelConfig> ModelConfig::parse(const json& object) {
    if (!object.is_object())
        return Result<ModelConfig>::failure(QStringLiteral("model configuration is not an object"));
    // The presence of the key decides, not its value: {"activeProvider": null} takes the strict
    // path and fails there instead of being read as the older form.
    if (object.contains("activeProvider"))
        return fromJson(object);

    // The older single-provider form is read leniently: an unknown provider
    // falls back to Gemini and anything that is not a tier model is skipped.
    AiProvider provider = AiProvider::gemini;
    const auto key = object.find("provider");
    if (key != object.end() && key->is_string())
        provider = aiProviderFromKey(fromStd(key->get<std::string>())).value_or(AiProvider::gemini);

    QList<ProviderConfig::TierModel> tierModels;
    const auto tiers = object.find("tierModels");
    if (tiers != object.end() && tiers->is_object()) {
        for (auto it = tiers->begin(); it != tiers->end(); ++it) {
            const auto tier = modelTierFromKey(fromStd(it.key()));
            if (!tier)
                continue;
            // A null is kept as none, which modelFor resolves to the catalogue default; a number
            // or other type adds no entry.
            if (it->is_string())
                tierModels.append({*tier, fromStd(it->get<std::string>())});
            else if (it->is_null())
                tierModels.append({*tier, std::nullopt});
        }
    }
    // The result has one provider entry and no base address, as this branch reads only "provider"
    // and "tierModels". With no usable tiers the entry is empty and modelFor takes its answers
    // from the catalogue.
    return Result<ModelConfig>::success(
        ModelConfig(provider, {{provider, ProviderConfig(tierModels)}}, ModelTierGroup::textVision));
}

Result<ModelConfig> ModelConfig::parseText(const QString& text) {
    const json decoded = stored_json::parseStoredOrDiscard(text);
    // Tested before parse, which would also refuse a discarded value but would blame its shape
    // instead of the JSON syntax.
    if (decoded.is_discarded())
        return Result<ModelConfig>::failure(QStringLiteral("model configuration is not valid JSON"));
    return parse(decoded);
}

QString ModelConfig::toString() const {
    QStringList providers;
    for (const ProviderEntry& entry : m_providers)
        providers.append(aiProviderKey(entry.first) + QStringLiteral(": ") + entry.second.toString());
    return QStringLiteral("ModelConfig(activeProvider: %1, providers: {%2}, group: %3)")
        .arg(aiProviderKey(m_activeProvider), providers.join(QStringLiteral(", ")), modelTierGroupKey(m_group));
}

// The order of providers is ignored, and so is the order of tiers within each, because sameEntries
// compares the settings with ProviderConfig's own operator==.
bool ModelConfig::operator==(const ModelConfig& other) const {
    return m_activeProvider == other.m_activeProvider && m_group == other.m_group &&
           sameEntries(m_providers, other.m_providers);
}

size_t qHash(const ModelConfig& config, size_t seed) {
    size_t entries = 0;
    // Summing makes the provider order irrelevant, as operator== requires: equal configurations
    // listing gemini first or last must hash alike.
    for (const auto& entry : config.providers())
        entries += qHashMulti(0, static_cast<int>(entry.first), qHash(entry.second));
    return qHashMulti(seed, static_cast<int>(config.activeProvider()), entries, static_cast<int>(config.group()));
}
