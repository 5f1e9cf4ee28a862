#pragma once

#include "ai/ai_provider.h"
#include "core/utils/result.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

// The price of one text model, in US dollars per million tokens.
struct ModelRate {
    double inputPerMillion = 0;
    double outputPerMillion = 0;

    // "Free" when both rates are 0, else "$<in> / $<out>" (e.g. "$0.15 / $0.6").
    QString label() const;

    bool operator==(const ModelRate&) const = default;
};

// The price of one image model, in US dollars per generated image.
struct ImageRate {
    double perImage = 0;

    // "$<value> / image" with at most 3 decimals (e.g. "$0.039 / image").
    QString label() const;

    bool operator==(const ImageRate&) const = default;
};

// Model identifier → rate, and pricing id → such a map.
using ModelRateMap = QMap<QString, ModelRate>;
using PricingTable = QMap<QString, ModelRateMap>;

// Dollar amount as shown next to a model: 2 decimals from 0.1 up, 4 below,
// trailing zeros dropped ("$2.5", "$10", "$0.075", "$0.0001").
QString formatPricingMoney(double amount);

// Token prices per provider and model. Every AI request is recorded with an
// estimate from here, and the model picker shows and checks prices with it.
// Starts empty; the owner fills it from the shipped copy, the cached download
// and model discovery. `changed()` follows every change.
class PricingCatalog final : public QObject {
    Q_OBJECT

public:
    explicit PricingCatalog(QObject* parent = nullptr);

    const PricingTable& rates() const { return m_rates; }

    // The provider's own entry (exact, case-sensitive); for `other`, which has
    // no prices of its own, a rate that only one pricing id knows.
    std::optional<ModelRate> rateFor(AiProvider provider, const QString& modelId) const;
    // Local providers cost nothing and an unset model has nothing to track.
    bool isCostTracked(AiProvider provider, const QString& modelId) const;
    std::optional<ImageRate> imageRateFor(AiProvider provider, const QString& modelId) const;
    bool isImageCostTracked(AiProvider provider, const QString& modelId) const;
    // Dollars for one request; 0 for local providers and unpriced models. Not rounded.
    double estimateCost(AiProvider provider, const QString& modelId, qint64 inputTokens, qint64 outputTokens) const;

    // Adds (or overrides) the provider's rates, e.g. prices reported by model discovery.
    void mergeRates(AiProvider provider, const ModelRateMap& rates);
    // Drops everything, including merged rates, for a freshly loaded table.
    void replaceAll(const PricingTable& rates);

    // Pricing id → model map of an envelope text ({"meta": …, "providers": …}).
    // Anything unreadable yields an empty table; malformed entries are skipped.
    static PricingTable parseEnvelope(const QString& text);

Q_SIGNALS:
    void changed();

private:
    // A model identifier priced under exactly one pricing id; none when absent or ambiguous.
    std::optional<ModelRate> _uniqueGlobalRate(const QString& modelId) const;

    PricingTable m_rates;
};

// Reduces the public pricing feed (provider id → provider object with a
// "models" object) to the "providers" part of an envelope, as JSON text. The
// feed is large, so callers run this on a worker thread; it touches no shared
// state. Fails when the text is not JSON or its top level is not an object.
Result<QString> trimPricingFeedJson(const QString& feedText);
