/*
 * Keeps token rates by pricing id and model id, and turns them into cost estimates and price
 * labels; image prices come from a fixed table instead. Rates enter through mergeRates() or
 * replaceAll(), and both emit changed(). trimPricingFeedJson() reduces a feed to the providers
 * object, which has to be wrapped under "providers" before parseEnvelope() can read it into a
 * table. Negative and non-finite prices are dropped on merging, parsing and trimming, but
 * replaceAll() stores what it is given, so estimateCost() checks again.
 */
#include "ai/pricing/pricing_catalog.h"

#include "ai/provider_traits.h"
#include "core/utils/stored_json.h"

#include "core/utils/ecma_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// pricingId is compared with aiProviderPricingId() and modelId with the caller's identifier, both
// exactly and with case.
struct ImageTableRow {
    const char* pricingId;
    const char* modelId;
    double perImage;
};

// Image models are priced per picture, which the token feed does not carry.
constexpr ImageTableRow kImageRates[] = {
    {"google", "gemini-3.1-flash-lite-image", 0.02},     {"google", "gemini-3.1-flash-image", 0.039},
    {"google", "gemini-3.1-flash-image-preview", 0.039}, {"google", "gemini-3-pro-image", 0.134},
    {"google", "gemini-3-pro-image-preview", 0.134},     {"google", "gemini-2.5-flash-image", 0.039},
};

// Fixed-point text with ties rounded away from zero. printf rounds an exact
// tie (0.125 at 2 decimals) to even; prices shown elsewhere round it up, so the
// exact expansion is inspected to tell a true tie from a value merely close to one.
std::string fixedDigits(double value, int decimals) {
    // Large enough for any finite double: at most 309 digits before the point, the point itself
    // and 60 decimals come to 370 characters.
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.60f", std::fabs(value));
    const std::string digits(exact);
    const std::size_t point = digits.find('.');
    // Holds the digits after the last one to be kept. For 0.125 at 2 decimals it is a 5 followed
    // by zeros, which is a tie.
    const std::string tail = digits.substr(point + 1 + decimals);
    const bool tie = !tail.empty() && tail[0] == '5' && tail.find_first_not_of('0', 1) == std::string::npos;

    char rounded[512];
    if (tie) {
        const double step = std::pow(10.0, -decimals);
        // With 0.125 this is "0.12"; adding the step of 0.01 gives 0.13, where printf alone would
        // give 0.12.
        std::string truncated = digits.substr(0, point + 1 + decimals);
        // Adding one step to the truncated (exactly printed) text rounds up correctly.
        std::snprintf(rounded, sizeof rounded, "%.*f", decimals, std::stod(truncated) + step);
    } else {
        std::snprintf(rounded, sizeof rounded, "%.*f", decimals, std::fabs(value));
    }
    std::string result(rounded);
    // The work above uses the absolute value, so the sign is put back here. It is left off when
    // only zeros remain: -0.00001 at 4 decimals gives "0.0000", not "-0.0000".
    if (value < 0 && result.find_first_not_of("0.") != std::string::npos)
        result.insert(0, "-");
    return result;
}

// Drops trailing zeros after a decimal point, then a bare decimal point.
QString stripZeros(std::string text) {
    // Without this test a whole number such as "100" would lose its zeros and become "1". With a
    // point, "10.00" becomes "10" and "0.0750" becomes "0.075".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    return QString::fromStdString(text);
}

// A rate that can be charged: a finite amount, never below zero. A table that
// says otherwise is wrong about that model, which is then left unpriced.
bool isPrice(double value) {
    // Zero passes, so a free model still counts as priced. NaN and infinity fail the first test.
    return std::isfinite(value) && value >= 0;
}

bool isPriced(const ModelRate& rate) {
    return isPrice(rate.inputPerMillion) && isPrice(rate.outputPerMillion);
}

// Accepts real JSON numbers only; a price in quotes counts as missing here, unlike in model
// discovery.
std::optional<double> numberOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

} // namespace

QString formatPricingMoney(double amount) {
    // The switch at 0.1 keeps small prices readable: 0.075 would round to 0.08 at 2 decimals. An
    // amount such as 0.00004 still rounds away at 4 decimals and shows as "$0".
    return QStringLiteral("$") + stripZeros(fixedDigits(amount, amount >= 0.1 ? 2 : 4));
}

QString ModelRate::label() const {
    // Compares the stored values rather than the rounded text, so a tiny rate that is not zero is
    // never labelled as free.
    if (inputPerMillion == 0 && outputPerMillion == 0)
        return QStringLiteral("Free");
    return formatPricingMoney(inputPerMillion) + QStringLiteral(" / ") + formatPricingMoney(outputPerMillion);
}

QString ImageRate::label() const {
    // A price of 0.02 is first written as "0.020" and then shortened, giving "$0.02 / image".
    return QStringLiteral("$") + stripZeros(fixedDigits(perImage, 3)) + QStringLiteral(" / image");
}

PricingCatalog::PricingCatalog(QObject* parent) : QObject(parent) {}

// The provider's own entry wins, so merged rates take effect before any search across vendors.
// That search runs only for providers whose traits allow it.
std::optional<ModelRate> PricingCatalog::rateFor(AiProvider provider, const QString& modelId) const {
    const auto models = m_rates.constFind(aiProviderPricingId(provider));
    if (models != m_rates.cend()) {
        const auto rate = models->constFind(modelId);
        if (rate != models->cend())
            return *rate;
    }
    if (providerTraits(provider).pricedAcrossVendors)
        return _uniqueGlobalRate(modelId);
    return std::nullopt;
}

std::optional<ModelRate> PricingCatalog::_uniqueGlobalRate(const QString& modelId) const {
    std::optional<ModelRate> found;
    for (const ModelRateMap& models : m_rates) {
        const auto rate = models.constFind(modelId);
        if (rate == models.cend())
            continue;
        // Being listed twice is enough to give up, even if both entries hold the same rate, since
        // the values are not compared.
        if (found)
            return std::nullopt; // Two pricing ids disagree on who sells it: no guess.
        found = *rate;
    }
    return found;
}

bool PricingCatalog::isCostTracked(AiProvider provider, const QString& modelId) const {
    // Tells apart the two meanings of a zero from estimateCost(): a cost that is really zero or a
    // model without a known rate. A blank model counts as tracked, so it raises no missing-price
    // notice.
    return aiProviderIsLocal(provider) || ecmaTrim(modelId).isEmpty() || rateFor(provider, modelId).has_value();
}

std::optional<ImageRate> PricingCatalog::imageRateFor(AiProvider provider, const QString& modelId) const {
    const QString pricingId = aiProviderPricingId(provider);
    for (const ImageTableRow& row : kImageRates) {
        // The table is small, so a linear scan will do. The first matching row is returned, and
        // two rows for the same model would leave the later one unused.
        if (pricingId == QLatin1String(row.pricingId) && modelId == QLatin1String(row.modelId))
            return ImageRate{row.perImage};
    }
    return std::nullopt;
}

bool PricingCatalog::isImageCostTracked(AiProvider provider, const QString& modelId) const {
    return aiProviderIsLocal(provider) || ecmaTrim(modelId).isEmpty() || imageRateFor(provider, modelId).has_value();
}

double PricingCatalog::estimateCost(AiProvider provider, const QString& modelId, qint64 inputTokens,
                                    qint64 outputTokens) const {
    if (aiProviderIsLocal(provider))
        return 0;
    const std::optional<ModelRate> rate = rateFor(provider, modelId);
    // A rate with a bad side is treated like a missing one, so that a negative or NaN price can't
    // spoil a sum of costs.
    if (!rate || !isPriced(*rate))
        return 0;
    // With rates 0.15 and 0.6, 2000 input and 1000 output tokens cost 0.0003 + 0.0006 = 0.0009
    // dollars. The counts are converted to double first, because integer division would turn
    // anything below a million into 0.
    return (static_cast<double>(inputTokens) / 1000000.0) * rate->inputPerMillion +
           (static_cast<double>(outputTokens) / 1000000.0) * rate->outputPerMillion;
}

void PricingCatalog::mergeRates(AiProvider provider, const ModelRateMap& rates) {
    if (rates.isEmpty())
        return;
    ModelRateMap& models = m_rates[aiProviderPricingId(provider)];
    for (auto it = rates.cbegin(); it != rates.cend(); ++it) {
        // A rate that fails the check is skipped, so an earlier valid rate for that model stays in
        // force.
        if (isPriced(it.value()))
            models.insert(it.key(), it.value());
    }
    // Sent once after the whole batch, so listeners see the finished map rather than each
    // insertion.
    Q_EMIT changed();
}

void PricingCatalog::replaceAll(const PricingTable& rates) {
    m_rates = rates;
    Q_EMIT changed();
}

PricingTable PricingCatalog::parseEnvelope(const QString& text) {
    PricingTable table;
    // Text that can't be parsed comes back as a discarded value, which ends in an empty table here
    // instead of an exception.
    const Json root = stored_json::parseOrDiscard(text);
    if (root.is_discarded() || !root.is_object())
        return table;
    const auto providers = root.find("providers");
    if (providers == root.end() || !providers->is_object())
        return table;

    for (auto provider = providers->begin(); provider != providers->end(); ++provider) {
        if (!provider->is_object())
            continue;
        ModelRateMap models;
        for (auto model = provider->begin(); model != provider->end(); ++model) {
            if (!model->is_object())
                continue;
            const std::optional<double> in = numberOf(*model, "in");
            const std::optional<double> out = numberOf(*model, "out");
            // One price is enough, so {"in": 0.15} gives the rates 0.15 and 0. A negative value on
            // either side drops the whole model, even when the other side is fine.
            if ((!in && !out) || !isPrice(in.value_or(0)) || !isPrice(out.value_or(0)))
                continue;
            models.insert(QString::fromStdString(model.key()), ModelRate{in.value_or(0), out.value_or(0)});
        }
        // Providers left without models are not added, so an empty table reliably means that no
        // price was found. The loading code tests for exactly that before it replaces existing
        // rates.
        if (!models.isEmpty())
            table.insert(QString::fromStdString(provider.key()), models);
    }
    return table;
}

// Turns {"p": {"models": {"m": {"cost": {"input": 2, "output": 8}}}}} into {"p": {"m": {"in": 2,
// "out": 8}}}. Entries of an unexpected shape are skipped one by one, so a single odd model
// doesn't fail the feed.
Result<QString> trimPricingFeedJson(const QString& feedText) {
    const Json feed = stored_json::parseOrDiscard(feedText);
    if (feed.is_discarded())
        return Result<QString>::failure(QStringLiteral("pricing feed is not valid JSON"));
    if (!feed.is_object())
        return Result<QString>::failure(QStringLiteral("pricing feed is not a JSON object"));

    Json providers = Json::object();
    for (auto provider = feed.begin(); provider != feed.end(); ++provider) {
        if (!provider->is_object())
            continue;
        const auto models = provider->find("models");
        if (models == provider->end() || !models->is_object())
            continue;
        Json kept = Json::object();
        for (auto model = models->begin(); model != models->end(); ++model) {
            if (!model->is_object())
                continue;
            const auto cost = model->find("cost");
            if (cost == model->end() || !cost->is_object())
                continue;
            const auto input = cost->find("input");
            const auto output = cost->find("output");
            // The type is tested here so that the get<double>() calls below run on numbers only;
            // they would throw on a string or null.
            const bool hasInput = input != cost->end() && input->is_number();
            const bool hasOutput = output != cost->end() && output->is_number();
            if (!hasInput && !hasOutput)
                continue;
            if ((hasInput && !isPrice(input->get<double>())) || (hasOutput && !isPrice(output->get<double>())))
                continue; // a negative price is an error of the feed, not a refund
            // The number is copied as the feed wrote it, so 2 stays 2 rather than 2.0.
            kept[model.key()] = Json{{"in", hasInput ? *input : Json(0)}, {"out", hasOutput ? *output : Json(0)}};
        }
        if (!kept.empty())
            providers[provider.key()] = std::move(kept);
    }
    // Written compactly and with invalid UTF-8 replaced, since the default error handler would
    // throw on a bad byte in an identifier.
    return Result<QString>::success(
        QString::fromStdString(providers.dump(-1, ' ', false, Json::error_handler_t::replace)));
}
