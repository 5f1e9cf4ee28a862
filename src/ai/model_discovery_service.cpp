/*
 * Turns a provider's raw model listing into a filtered, sorted list with prices, or into a failure
 * with a kind and a user message. discover() checks the key, then the cache, then gets a client
 * from the factory and awaits its listing. A good listing goes through toDiscovered(), which
 * strips prefixes, filters by group and reads prices, and is then stored in m_cache. A failed one
 * goes through _classify() and _messageFor(), which work from the error text alone because the
 * client reports no structured cause here.
 */
#include "ai/model_discovery_service.h"

#include "ai/provider_traits.h"

#include "core/utils/ecma_text.h"

#include <QLoggingCategory>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

Q_LOGGING_CATEGORY(lcDiscovery, "tandry.ai.discovery")

using Json = nlohmann::ordered_json;

// Shared by discover() and _messageFor() so that both give the same wording for a missing key.
QString missingKeyMessage(AiProvider provider) {
    return QStringLiteral("A ") + aiProviderLabel(provider) + QStringLiteral(" API key is required to list models.");
}

bool containsAny(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* needle : needles) {
        if (text.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

// Decimal number text as prices come in the listings: optional sign, digits
// with an optional fraction, optional exponent. Hex, "inf" and "nan" are not
// prices, so they are refused before the locale-independent conversion.
std::optional<double> parseDecimal(const QString& text) {
    // Built once and reused, since a listing can hold many prices. It accepts "5.", ".5" and
    // "1.5e-7" but refuses an empty string, "0x1F" and "1,5".
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = ecmaTrim(text);
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    // The pattern lets through ASCII characters only, so one byte stands for one character.
    // std::from_chars rejects a leading plus, so "+0.5" has to become "0.5" before the conversion.
    std::string ascii = trimmed.toStdString();
    if (!ascii.empty() && ascii.front() == '+')
        ascii.erase(0, 1);
    double number = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
    // Text that fits the pattern can still be out of range: "1e999" gives an error code here and
    // so yields no price. The end check makes sure that no trailing characters were left unread.
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return std::nullopt;
    return number;
}

bool hasKind(const ListedModel& model, ModelKind kind) {
    return model.kinds.contains(kind);
}

// Expects the id with its prefix already removed. A model that has both the chat and the image
// kind is kept in either group. Outside textVision an id containing "image" is enough, which keeps
// models whose listed kinds don't mention images.
bool keptInGroup(const ListedModel& model, const QString& id, ModelTierGroup group) {
    if (group == ModelTierGroup::textVision)
        return hasKind(model, ModelKind::chat);
    return hasKind(model, ModelKind::image) || hasKind(model, ModelKind::media) ||
           ecmaToLower(id).contains(QLatin1String("image"));
}

QList<DiscoveredModel> toDiscovered(AiProvider provider, const QList<ListedModel>& listed, ModelTierGroup group) {
    QList<DiscoveredModel> models;
    for (const ListedModel& model : listed) {
        QString id = model.id;
        // Requests and the catalogue use the bare id, without the list's prefix.
        if (const char* prefix = providerTraits(provider).listedModelPrefix;
            prefix && id.startsWith(QLatin1String(prefix)))
            id = id.mid(qsizetype(qstrlen(prefix)));
        if (!keptInGroup(model, id, group))
            continue;
        // Trimming is used only to detect a blank name; a name that counts is stored with its
        // spacing as the provider sent it.
        const bool named = model.displayName && !ecmaTrim(*model.displayName).isEmpty();
        // Must be worked out before the append below, which moves the id away and would leave
        // nothing to fall back on.
        QString displayName = named ? *model.displayName : id;
        models.append(DiscoveredModel{std::move(id), std::move(displayName),
                                      ModelDiscoveryService::pricingFromModelExtra(model.extra)});
    }
    // The sort is stable, so models whose names differ only in case stay in the order the provider
    // listed them.
    std::stable_sort(models.begin(), models.end(), [](const DiscoveredModel& a, const DiscoveredModel& b) {
        return ecmaToLower(a.displayName) < ecmaToLower(b.displayName);
    });
    return models;
}

} // namespace

QString modelDiscoveryErrorKindName(ModelDiscoveryErrorKind kind) {
    switch (kind) {
    case ModelDiscoveryErrorKind::missingApiKey:
        return QStringLiteral("missingApiKey");
    case ModelDiscoveryErrorKind::unauthorized:
        return QStringLiteral("unauthorized");
    case ModelDiscoveryErrorKind::unreachable:
        return QStringLiteral("unreachable");
    case ModelDiscoveryErrorKind::tlsFailure:
        return QStringLiteral("tlsFailure");
    case ModelDiscoveryErrorKind::unknown:
        return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators. The switch has no default so that compilers
    // can warn when a new kind is added without a name.
    return QStringLiteral("unknown");
}

QString ModelDiscoveryException::toString() const {
    return QStringLiteral("ModelDiscoveryException(") + modelDiscoveryErrorKindName(kind) + QStringLiteral("): ") +
           message;
}

ModelDiscoveryService::ModelDiscoveryService(ChatProviderFactory factory) : m_factory(std::move(factory)) {}

QCoro::Task<DiscoveryResult> ModelDiscoveryService::discover(AiProvider provider, std::optional<QString> apiKey,
                                                             std::optional<QString> baseUrl, bool forceRefresh,
                                                             ModelTierGroup group) {
    // Comes before the cache lookup, so a blank key fails even if an answer is stored. This
    // failure is built directly and bypasses the log line in fail().
    if (aiProviderRequiresApiKey(provider) && (!apiKey || ecmaTrim(*apiKey).isEmpty())) {
        co_return DiscoveryResult::failure(
            ModelDiscoveryException{ModelDiscoveryErrorKind::missingApiKey, missingKeyMessage(provider)});
    }

    // Computed before the await, so the answer is stored under exactly the inputs that were asked
    // about.
    const QString cacheKey = _cacheKey(provider, apiKey, baseUrl, group);
    if (!forceRefresh) {
        const auto cached = m_cache.constFind(cacheKey);
        if (cached != m_cache.cend())
            co_return DiscoveryResult::success(*cached);
    }

    // Turns error text into a failure result. The kind is found first because both the log line
    // and the user message depend on it.
    auto fail = [provider](const QString& errorText) {
        const ModelDiscoveryErrorKind kind = _classify(errorText);
        // The key never reaches the log: only the provider and the kind do.
        qCInfo(lcDiscovery).noquote() << "Model listing failed for" << aiProviderKey(provider) << "-"
                                      << modelDiscoveryErrorKindName(kind);
        return DiscoveryResult::failure(ModelDiscoveryException{kind, _messageFor(provider, kind, errorText)});
    };

    // The client is owned by the coroutine frame, which keeps it alive while its listing is
    // awaited.
    std::unique_ptr<ChatClient> client = m_factory ? m_factory(provider, apiKey, baseUrl) : nullptr;
    // The fixed words of this text match none of the search words in _classify(), so they don't
    // disguise the problem as a key or network error.
    if (!client)
        co_return fail(QStringLiteral("No chat client is available for ") + aiProviderLabel(provider));

    // Other calls can run while this one is suspended. Two calls with the same inputs may
    // therefore both ask the provider, and the one that finishes last sets the cached list.
    const Result<QList<ListedModel>> listed = co_await client->listModels();
    if (!listed)
        co_return fail(listed.error());

    QList<DiscoveredModel> models = toDiscovered(provider, listed.value(), group);
    // An empty list is cached as well, since it is a valid answer. On a forced refresh this
    // overwrites the stored entry, while a failure returns earlier and leaves that entry in place.
    m_cache.insert(cacheKey, models);
    co_return DiscoveryResult::success(std::move(models));
}

std::optional<ModelRate> ModelDiscoveryService::pricingFromModelExtra(const nlohmann::ordered_json& extra) {
    if (!extra.is_object())
        return std::nullopt;
    const auto pricing = extra.find("pricing");
    if (pricing == extra.end() || !pricing->is_object())
        return std::nullopt;
    // A price that _perMillion() refuses comes back as none, just like a missing key.
    const auto read = [&](const char* key) -> std::optional<double> {
        const auto it = pricing->find(key);
        return it == pricing->end() ? std::nullopt : _perMillion(*it);
    };
    const std::optional<double> prompt = read("prompt");
    const std::optional<double> completion = read("completion");
    if (!prompt && !completion)
        return std::nullopt;
    // For example, a prompt price of "0.000003" without a completion price gives the rates 3 and
    // 0.
    return ModelRate{prompt.value_or(0), completion.value_or(0)};
}

// Numbers and numeric strings take the same checks: "0.0000025" becomes 2.5, while a boolean, null
// or object leaves perToken empty and yields none.
std::optional<double> ModelDiscoveryService::_perMillion(const nlohmann::ordered_json& value) {
    std::optional<double> perToken;
    if (value.is_number())
        perToken = value.get<double>();
    else if (value.is_string())
        perToken = parseDecimal(QString::fromStdString(value.get<std::string>()));
    // OpenRouter reports -1 for routers whose price depends on the model they
    // pick: that is "unknown", not a refund.
    if (!perToken || !std::isfinite(*perToken) || *perToken < 0)
        return std::nullopt;
    const double perMillion = *perToken * 1'000'000;
    // A finite price can overflow when scaled: 1e305 times a million exceeds the range of a double
    // and becomes infinite.
    if (!std::isfinite(perMillion))
        return std::nullopt;
    return perMillion;
}

ModelDiscoveryErrorKind ModelDiscoveryService::_classify(const QString& errorText) {
    // The search words below are written in lower case, so the text has to be lowered before any
    // of them can match.
    const QString text = ecmaToLower(errorText);
    // The order of the tests decides mixed messages. "Connection closed: 401" is reported as
    // unauthorized because this test runs before the one for "connection".
    if (containsAny(text, {"401", "403", "unauthor", "api key", "invalid key"}))
        return ModelDiscoveryErrorKind::unauthorized;
    // Tested before the network words, because a certificate failure often mentions the connection
    // too and would otherwise be reported as unreachable.
    if (containsAny(text, {"handshakeexception", "tlsexception", "certificate"}))
        return ModelDiscoveryErrorKind::tlsFailure;
    if (containsAny(text, {"connection", "refused", "timeout", "timed out", "socket", "failed host lookup", "network"}))
        return ModelDiscoveryErrorKind::unreachable;
    return ModelDiscoveryErrorKind::unknown;
}

QString ModelDiscoveryService::_messageFor(AiProvider provider, ModelDiscoveryErrorKind kind,
                                           const QString& errorText) {
    const QString label = aiProviderLabel(provider);
    switch (kind) {
    case ModelDiscoveryErrorKind::missingApiKey:
        return missingKeyMessage(provider);
    case ModelDiscoveryErrorKind::unauthorized:
        return QStringLiteral("Couldn't authenticate with ") + label + QStringLiteral(". Check your API key.");
    case ModelDiscoveryErrorKind::unreachable:
        if (aiProviderIsLocal(provider))
            return QStringLiteral("Couldn't reach ") + label +
                   QStringLiteral(". Make sure it's running and the server URL is correct.");
        return QStringLiteral("Couldn't reach ") + label + QStringLiteral(". Check your connection.");
    case ModelDiscoveryErrorKind::tlsFailure:
        return QStringLiteral("Couldn't establish a secure connection to ") + label +
               QStringLiteral(". This computer may be missing the root certificate its endpoint uses, or antivirus "
                              "or a corporate proxy may be intercepting HTTPS. Installing pending system updates "
                              "usually adds missing root certificates.");
    // Leaves the switch for the general message below, the one case in which the raw error text is
    // shown to the user.
    case ModelDiscoveryErrorKind::unknown:
        break;
    }
    return QStringLiteral("Couldn't load models from ") + label + QStringLiteral(": ") + errorText;
}

QString ModelDiscoveryService::_cacheKey(AiProvider provider, const std::optional<QString>& apiKey,
                                         const std::optional<QString>& baseUrl, ModelTierGroup group) {
    // An absent key and an empty one produce the same cache key, as do an absent and an empty base
    // address. The API key goes in untrimmed, so the same key with extra spaces gets an entry of
    // its own.
    return aiProviderKey(provider) + QLatin1Char('|') + apiKey.value_or(QString()) + QLatin1Char('|') +
           baseUrl.value_or(QString()) + QLatin1Char('|') + modelTierGroupKey(group);
}
