/*
 * Runs model discovery for the picker and turns the result into display rows. A finished listing
 * fills m_models and two lists beside it, m_lowered for matching and m_prices for labels;
 * _rebuildRows joins them with the query into m_rows, and changed tells the view to read again.
 * Index i means the same model in all three lists, so code that replaces m_models must refill the
 * other two before rows are built. A generation count lets only the latest listing take effect.
 */
#include "ui/preferences/ai/model_picker_controller.h"

#include "ai/pricing/pricing_catalog.h"

#include <QPointer>

// Models without a rate get no entry in the map: from three models of which one has a rate, a map
// with one entry is merged.
void mergeDiscoveredPricing(PricingCatalog& catalog, AiProvider provider, const QList<DiscoveredModel>& models) {
    ModelRateMap rates;
    for (const DiscoveredModel& model : models) {
        if (model.rate)
            rates.insert(model.id, *model.rate);
    }
    catalog.mergeRates(provider, rates);
}

// The discovery service and the catalogue are held by reference, so both must outlive the
// controller.
ModelPickerController::ModelPickerController(ModelDiscoveryService& discovery, PricingCatalog& pricing,
                                             ModelPickerRequest request, QObject* parent)
    : QObject(parent), m_discovery(discovery), m_pricing(pricing), m_request(std::move(request)) {
    // Prices merged by another screen (or a catalogue refresh) show up at once.
    connect(&m_pricing, &PricingCatalog::changed, this, [this] {
        // Only the labels are made anew; m_lowered does not depend on prices and keeps its match
        // with m_models.
        m_prices.clear();
        for (const DiscoveredModel& model : m_models)
            m_prices.append(_priceLabel(model.id));
        _rebuildRows();
        Q_EMIT changed();
    });
}

QString ModelPickerController::title() const {
    return tr("%1 Model").arg(modelTierLabel(m_request.tier));
}

void ModelPickerController::start() {
    _discover(false);
}

void ModelPickerController::refresh() {
    _discover(true);
}

// The controller can be deleted while this coroutine waits. After the co_await, members are
// therefore reached through self, and only once it has been tested.
QCoro::Task<> ModelPickerController::_discover(bool forceRefresh) {
    QPointer<ModelPickerController> self(this);
    // Each call takes its own number. If refresh() runs while the first listing still waits, that
    // one resumes with 1, finds 2 and leaves without touching anything; the second call clears
    // m_loading.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    // A copy in the coroutine frame keeps the key, address and provider valid during the wait,
    // even when the controller goes away.
    const ModelPickerRequest request = m_request;
    ModelDiscoveryService& discovery = m_discovery;
    const DiscoveryResult result =
        co_await discovery.discover(request.provider, request.apiKey, request.baseUrl, forceRefresh, request.group);
    if (!self || generation != self->m_generation)
        co_return; // closed, or a newer listing is under way
    self->m_loading = false;
    if (!result) {
        self->m_error = result.error().message;
        self->m_models.clear();
        self->m_lowered.clear();
        self->m_prices.clear();
    } else {
        self->m_models = result.value();
        self->m_lowered.clear();
        self->m_lowered.reserve(self->m_models.size());
        // Lower-casing once per listing leaves just a substring search for each keystroke. A model
        // "Alpha-1" named "Alpha One" is kept as "alpha-1", a line break and "alpha one".
        for (const DiscoveredModel& model : std::as_const(self->m_models))
            self->m_lowered.append(model.id.toLower() + u'\n' + model.displayName.toLower());
        // Merging notifies the catalogue's listeners, which recompute the prices.
        self->m_prices.clear();
        for (const DiscoveredModel& model : std::as_const(self->m_models))
            self->m_prices.append(self->_priceLabel(model.id));
        // m_models and m_lowered must be complete by now: the catalogue's signal runs the
        // constructor's handler, which calls _rebuildRows while this function is still under way.
        mergeDiscoveredPricing(self->m_pricing, request.provider, self->m_models);
    }
    // Needed on both paths: a failure has to empty the rows, and a listing without prices may
    // cause no catalogue signal that would build them.
    self->_rebuildRows();
    Q_EMIT self->changed();
}

void ModelPickerController::setQuery(const QString& text) {
    if (text == m_query)
        return;
    m_query = text;
    _rebuildRows();
    Q_EMIT changed();
}

// Returns positions instead of models, so the caller can look up both the model and its price
// label. The query " ALPHA " is searched as "alpha".
QList<qsizetype> ModelPickerController::filterIndexes(const QStringList& lowered, const QString& query) {
    const QString needle = query.trimmed().toLower();
    QList<qsizetype> indexes;
    indexes.reserve(lowered.size());
    for (qsizetype i = 0; i < lowered.size(); ++i) {
        // The id and the name are joined by a line break, which no query
        // contains (it is trimmed and typed into a one-line field), so a match
        // never spans both.
        if (needle.isEmpty() || lowered.at(i).contains(needle))
            indexes.append(i);
    }
    return indexes;
}

// The first offending character decides the message: a"b c is refused for the quotation mark, a
// b"c for the space. The code points are the curly double and single quotes.
std::optional<QString> ModelPickerController::modelIdProblem(const QString& text) {
    for (const QChar c : text) {
        if (c.isSpace())
            return tr("A model id can't contain spaces.");
        if (c == u'"' || c == u'\'' || c == QChar(0x201C) || c == QChar(0x201D) || c == QChar(0x2018) ||
            c == QChar(0x2019) || c == u'`')
            return tr("A model id can't contain quotation marks.");
    }
    return std::nullopt;
}

std::optional<QString> ModelPickerController::queryProblem() const {
    const QString trimmed = m_query.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return modelIdProblem(trimmed);
}

// A blank query gives none here and in queryProblem too, so the absence of a problem does not mean
// there is something to pick.
std::optional<QString> ModelPickerController::typedPick() const {
    const QString trimmed = m_query.trimmed();
    if (trimmed.isEmpty() || modelIdProblem(trimmed))
        return std::nullopt;
    return trimmed;
}

QString ModelPickerController::emptyText() const {
    return tr("No matching models. Type a model id above to use a custom one.");
}

QString ModelPickerController::footerText() const {
    if (m_loading || m_error)
        return {};
    const bool image = m_request.group == ModelTierGroup::image;
    // Counts the whole listing, not the rows left by the filter, so the number stays the same
    // while the user types.
    QString text = QString::number(m_models.size()) + (image ? tr(" image models") : tr(" chat models"));
    const bool anyPriced =
        std::any_of(m_prices.cbegin(), m_prices.cend(), [](const QString& p) { return !p.isEmpty(); });
    if (anyPriced)
        text += image ? tr(" · price per generated image") : tr(" · price per 1M tokens (input / output)");
    return text;
}

bool ModelPickerController::canClear() const {
    return m_request.currentModel.has_value() && !m_request.currentModel->trimmed().isEmpty();
}

// Image models are priced from a separate rate table. An empty label means the price is unknown,
// which is what footerText tests for.
QString ModelPickerController::_priceLabel(const QString& modelId) const {
    if (m_request.group == ModelTierGroup::image) {
        const std::optional<ImageRate> rate = m_pricing.imageRateFor(m_request.provider, modelId);
        return rate ? rate->label() : QString();
    }
    const std::optional<ModelRate> rate = m_pricing.rateFor(m_request.provider, modelId);
    return rate ? rate->label() : QString();
}

void ModelPickerController::_rebuildRows() {
    m_rows.clear();
    if (m_loading || m_error)
        return;
    const QString trimmed = m_query.trimmed();
    if (!trimmed.isEmpty() && !modelIdProblem(trimmed)) {
        // This comparison respects case while the filter does not. Typing "alpha-1" when "Alpha-1"
        // is listed therefore gives the custom row and the listed model below it.
        const bool listed =
            std::any_of(m_models.cbegin(), m_models.cend(), [&](const DiscoveredModel& m) { return m.id == trimmed; });
        if (!listed) {
            Row custom;
            custom.kind = Row::Kind::custom;
            custom.id = trimmed;
            custom.title = tr("Use ") + u'"' + trimmed + u'"';
            custom.subtitle = tr("Custom model id");
            m_rows.append(custom);
        }
    }
    const QList<qsizetype> matches = filterIndexes(m_lowered, m_query);
    m_rows.reserve(m_rows.size() + matches.size());
    for (const qsizetype i : matches) {
        const DiscoveredModel& model = m_models.at(i);
        Row row;
        row.id = model.id;
        row.title = model.displayName;
        if (model.displayName != model.id)
            row.subtitle = model.id;
        row.price = i < m_prices.size() ? m_prices.at(i) : QString();
        row.current = m_request.currentModel && *m_request.currentModel == model.id;
        m_rows.append(row);
    }
}
