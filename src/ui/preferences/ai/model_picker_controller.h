#pragma once

#include "ai/ai_provider.h"
#include "ai/model_catalog.h"
#include "ai/model_discovery_service.h"
#include "core/models/model_tier.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class PricingCatalog;

// What the model picker is opened for.
struct ModelPickerRequest {
    AiProvider provider = AiProvider::openai;
    ModelTier tier = ModelTier::standard;
    ModelTierGroup group = ModelTierGroup::textVision;
    std::optional<QString> apiKey;  // read from the credential store by the opener; never logged
    std::optional<QString> baseUrl; // the configuration's effective address
    std::optional<QString> currentModel;
};

// Adds the prices a listing came with to the catalogue (identifier → rate of
// every model that has one); nothing happens when none has a price.
void mergeDiscoveredPricing(PricingCatalog& catalog, AiProvider provider, const QList<DiscoveredModel>& models);

// The model picker without its widgets: runs discovery, merges listed prices,
// filters as the user types and offers the typed text as a custom model id.
class ModelPickerController final : public QObject {
    Q_OBJECT
public:
    struct Row {
        enum class Kind { custom, model };
        Kind kind = Kind::model;
        QString id;       // what choosing the row picks
        QString title;    // display name, or "Use "…"" for the custom row
        QString subtitle; // identifier when it differs from the name, "Custom model id" for the custom row
        QString price;    // catalogue price label, empty when unknown
        bool current = false;

        bool operator==(const Row&) const = default;
    };

    ModelPickerController(ModelDiscoveryService& discovery, PricingCatalog& pricing, ModelPickerRequest request,
                          QObject* parent = nullptr);

    const ModelPickerRequest& request() const { return m_request; }
    // Tier label + " Model".
    QString title() const;

    // Lists the provider's models (remembered answers allowed).
    void start();
    // Asks the provider again (the refresh button and "Retry").
    void refresh();

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const QList<DiscoveredModel>& models() const { return m_models; }

    void setQuery(const QString& text);
    const QString& query() const { return m_query; }
    // The rows to show: the custom row (when offered) first, then the matching
    // models in discovery order.
    const QList<Row>& rows() const { return m_rows; }
    // Why the typed text cannot be used as a model id; none when it can (or is empty).
    std::optional<QString> queryProblem() const;
    // The text Enter picks: the trimmed query when it is a usable id.
    std::optional<QString> typedPick() const;
    // Shown in place of the list when nothing matches.
    QString emptyText() const;
    // The count line below the list; empty while loading or after a failure.
    QString footerText() const;
    // "Clear" is offered only when the tier has a model.
    bool canClear() const;

    // Models whose identifier or display name contains the trimmed,
    // lower-cased query; every model for an empty query. `lowered` holds each
    // model's "id\nname" in lower case, in the same order as `models`.
    static QList<qsizetype> filterIndexes(const QStringList& lowered, const QString& query);
    // Why `text` (already trimmed) is not a usable model id: blanks or quotes inside.
    static std::optional<QString> modelIdProblem(const QString& text);

Q_SIGNALS:
    // Loading, failure, models or rows changed.
    void changed();

private:
    QCoro::Task<> _discover(bool forceRefresh);
    void _rebuildRows();
    QString _priceLabel(const QString& modelId) const;

    ModelDiscoveryService& m_discovery;
    PricingCatalog& m_pricing;
    ModelPickerRequest m_request;
    bool m_loading = false;
    std::optional<QString> m_error;
    QList<DiscoveredModel> m_models;
    QStringList m_lowered;
    QStringList m_prices;
    QString m_query;
    QList<Row> m_rows;
    quint64 m_generation = 0;
};
