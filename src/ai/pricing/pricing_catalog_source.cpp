/*
 * Fills a PricingCatalog from three places: a shipped file, a cached envelope on disk and a feed
 * fetched over HTTP. Each successful load replaces the whole table, so loadShipped() belongs
 * before warmUp(), which loads the cache and then refreshes if it is stale. m_lastFetched decides
 * staleness and m_etag makes the next request conditional; both are set from the cache file or by
 * refresh(). refresh() is a coroutine that may outlive the object, so it checks a guarded pointer
 * after each wait.
 */
#include "ai/pricing/pricing_catalog_source.h"
#include "core/utils/broken_file.h"
#include "core/utils/file_replace.h"
#include "core/utils/stored_json.h"

#include "ai/pricing/pricing_catalog.h"
#include "core/utils/clock.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtConcurrent/QtConcurrentRun>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 kStaleAfterMs = 24LL * 60 * 60 * 1000;
constexpr int kRequestTimeoutMs = 15 * 1000;

void logPricing(const QString& message) {
    qDebug().noquote() << QStringLiteral("[pricing] ") + message;
}

// Reads the whole file; Qt resource paths work too.
Result<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::failure(path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll() has no way to report a failure itself and may return only part of the file, so the
    // error state is checked afterwards.
    if (file.error() != QFileDevice::NoError)
        return Result<QString>::failure(path + QStringLiteral(": ") + file.errorString());
    return Result<QString>::success(QString::fromUtf8(bytes));
}

// A missing or non-string value gives an empty string, which the date parsing in loadCache() then
// rejects as invalid.
QString jsonString(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Clears the refreshing flag on every way out of refresh(), unless the source
// itself is already gone.
class RefreshingGuard {
public:
    explicit RefreshingGuard(PricingCatalogSource* source, bool& flag) : m_source(source), m_flag(&flag) {
        *m_flag = true;
    }
    // The flag is a member of the source, so writing to it after the source is destroyed would
    // touch freed memory. The QPointer turns null in that case and the write is skipped.
    ~RefreshingGuard() {
        if (m_source)
            *m_flag = false;
    }
    RefreshingGuard(const RefreshingGuard&) = delete;
    RefreshingGuard& operator=(const RefreshingGuard&) = delete;

private:
    QPointer<PricingCatalogSource> m_source;
    bool* m_flag;
};

} // namespace

PricingCatalogSource::PricingCatalogSource(PricingCatalog& catalog, const Clock& clock, QString shippedPath,
                                           QString cacheDirectory, QUrl feedUrl, QNetworkAccessManager* network,
                                           QObject* parent)
    : QObject(parent), m_catalog(catalog), m_clock(clock), m_shippedPath(std::move(shippedPath)),
      m_cacheDirectory(std::move(cacheDirectory)), m_feedUrl(std::move(feedUrl)),
      m_network(network ? network : new QNetworkAccessManager(this)) {}

PricingCatalogSource::~PricingCatalogSource() = default;

QString PricingCatalogSource::cacheFilePath() const {
    return QDir(m_cacheDirectory).filePath(QString::fromLatin1(kCacheFileName));
}

// Leaves m_lastFetched alone, so shipped prices never count as a recent fetch and don't hold back
// a refresh.
void PricingCatalogSource::loadShipped() {
    const Result<QString> text = readText(m_shippedPath);
    if (!text.isOk()) {
        logPricing(QStringLiteral("bundled asset load failed: ") + text.error());
        return;
    }
    m_catalog.replaceAll(PricingCatalog::parseEnvelope(text.value()));
}

void PricingCatalogSource::loadCache() {
    const QString path = cacheFilePath();
    // No cache file is normal on a first run, so this returns without a log line.
    if (!QFileInfo::exists(path))
        return;
    if (!QFileInfo(path).isFile()) {
        logPricing(QStringLiteral("cache load failed: ") + path + QStringLiteral(" is not a regular file"));
        return;
    }
    const Result<QString> text = readText(path);
    if (!text.isOk()) {
        logPricing(QStringLiteral("cache load failed: ") + text.error());
        return;
    }
    // Uses parse() rather than parseOrDiscard() because the log message below needs to know why
    // the text was refused.
    const stored_json::Parsed parsed = stored_json::parse(text.value());
    if (!parsed.ok()) {
        // Damaged (or nested past the stored-JSON limit): kept aside like a
        // broken preference file, and the next refresh writes a new one.
        const std::optional<QString> aside = moveBrokenFileAside(path);
        logPricing(QStringLiteral("cache load failed: ") + path +
                   (parsed.problem == stored_json::Problem::tooDeep ? QStringLiteral(" is nested too deeply")
                                                                    : QStringLiteral(" is not valid JSON")) +
                   (aside ? QStringLiteral("; moved it to ") + *aside : QStringLiteral("; it could not be moved")));
        return;
    }
    const PricingTable rates = PricingCatalog::parseEnvelope(text.value());
    // Returning before the metadata is read matters: an etag kept without its rates could make the
    // server answer 304, and the prices would never arrive.
    if (rates.isEmpty())
        return;

    const Json& envelope = parsed.value;
    Json meta = Json::object();
    if (envelope.is_object()) {
        const auto it = envelope.find("meta");
        if (it != envelope.end() && it->is_object())
            meta = *it;
    }
    const QDateTime fetchedAt = QDateTime::fromString(jsonString(meta, "fetched_at"), Qt::ISODateWithMs);
    // A missing or malformed time leaves this empty, so isStale() returns true and the rates are
    // used only until a refresh succeeds.
    m_lastFetched = fetchedAt.isValid() ? std::optional<QDateTime>(fetchedAt.toUTC()) : std::nullopt;
    const auto etag = meta.find("etag");
    m_etag = etag != meta.end() && etag->is_string()
                 ? std::optional<QString>(QString::fromStdString(etag->get<std::string>()))
                 : std::nullopt;
    m_catalog.replaceAll(rates);
}

bool PricingCatalogSource::isStale() const {
    if (!m_lastFetched)
        return true;
    // The comparison is strict, so a fetch exactly 24 hours old still counts as fresh.
    return m_lastFetched->msecsTo(m_clock.nowUtc()) > kStaleAfterMs;
}

QCoro::Task<> PricingCatalogSource::refreshIfStale() {
    if (isStale())
        co_await refresh();
}

QCoro::Task<> PricingCatalogSource::warmUp() {
    // Has to run first: isStale() reads the fetch time it restores, and refresh() sends the etag
    // it restores.
    loadCache();
    co_await refreshIfStale();
}

QCoro::Task<> PricingCatalogSource::refresh() {
    // A second call during a running refresh returns at once and does not wait for the first one's
    // result.
    if (m_refreshing || !m_network)
        co_return;
    // Taken before the first co_await, since the object may be destroyed while the coroutine is
    // suspended.
    const QPointer<PricingCatalogSource> self(this);
    RefreshingGuard guard(this, m_refreshing);
    const QString feedAddress = m_feedUrl.toString();

    QNetworkRequest request(m_feedUrl);
    request.setRawHeader("accept", "application/json");
    // Lets the server answer 304 without a body when the feed still matches the copy the current
    // etag came from.
    if (m_etag)
        request.setRawHeader("if-none-match", m_etag->toUtf8());
    // This limits the time without any data transferred, not the whole download, so a slow but
    // steady transfer is not cut off.
    request.setTransferTimeout(kRequestTimeoutMs);

    // Held through a QPointer because the reply can be deleted during the wait, for instance
    // together with its network manager.
    QPointer<QNetworkReply> reply = m_network->get(request);
    co_await reply.get();
    if (!reply || !self) {
        if (reply)
            reply->deleteLater();
        co_return;
    }
    // Deletion is deferred until control returns to the event loop. Everything needed from the
    // reply is therefore read before the next co_await, after which it may be gone.
    reply->deleteLater();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status code no HTTP answer arrived, as when the host can't be found or the request
    // times out.
    if (!statusAttribute.isValid()) {
        logPricing(QStringLiteral("refresh failed: ") + reply->errorString());
        co_return;
    }
    const int status = statusAttribute.toInt();
    if (status == 304) {
        // The rates in use are still current, so only the fetch time moves on, which makes
        // isStale() return false again.
        m_lastFetched = m_clock.nowUtc();
        co_return;
    }
    if (status != 200) {
        logPricing(QStringLiteral("refresh: ") + feedAddress + QStringLiteral(" -> ") + QString::number(status));
        co_return;
    }
    if (reply->error() != QNetworkReply::NoError) { // e.g. the body was cut off
        logPricing(QStringLiteral("refresh failed: ") + reply->errorString());
        co_return;
    }

    const QString body = QString::fromUtf8(reply->readAll());
    const QByteArray etagHeader = reply->rawHeader("etag");
    const std::optional<QString> etag =
        reply->hasRawHeader("etag") ? std::optional<QString>(QString::fromUtf8(etagHeader)) : std::nullopt;

    // The feed is several megabytes; keep its parsing off the main thread.
    // Awaited as a statement of its own: GCC 12 destroys temporaries of a
    // co_await inside a declaration twice.
    QFuture<Result<QString>> trimming = QtConcurrent::run([body] { return trimPricingFeedJson(body); });
    co_await qCoro(trimming).waitForFinished();
    // Members may be used again only after this check; the trimmed result is dropped if the source
    // is gone.
    if (!self)
        co_return;
    const Result<QString> trimmed = trimming.result();
    if (!trimmed.isOk()) {
        logPricing(QStringLiteral("refresh failed: ") + trimmed.error());
        co_return;
    }
    // Parsed back into a JSON value so that it is nested in the envelope as an object; as plain
    // text it would be stored as one long string.
    const Json providers = stored_json::parseOrDiscard(trimmed.value());
    if (providers.is_discarded()) {
        logPricing(QStringLiteral("refresh failed: trimmed pricing feed is not valid JSON"));
        co_return;
    }

    // Read once, so the time in the file and m_lastFetched describe the same fetch. The file keeps
    // whole seconds only.
    const QDateTime now = m_clock.nowUtc();
    Json meta = Json::object();
    meta["source"] = feedAddress.toStdString();
    meta["fetched_at"] = now.toString(Qt::ISODate).toStdString();
    if (etag)
        meta["etag"] = etag->toStdString();
    Json envelope = Json::object();
    envelope["meta"] = std::move(meta);
    envelope["providers"] = providers;
    const QByteArray envelopeText =
        QByteArray::fromStdString(envelope.dump(2, ' ', false, Json::error_handler_t::replace));

    // The rates are read back from the envelope text with the same parser loadCache() uses, so
    // this run and the next start get the same table.
    const PricingTable rates = PricingCatalog::parseEnvelope(QString::fromUtf8(envelopeText));
    if (rates.isEmpty()) // keep lastFetched so the next check tries again
        co_return;

    // A failed write is only logged, and the new rates still take effect for this run.
    writeCache(envelopeText);
    m_lastFetched = now;
    // Also clears the old etag when the response had none, so it is never sent for a body it
    // doesn't belong to.
    m_etag = etag;
    // Comes last because it emits changed(): a directly connected slot already sees the new fetch
    // time and etag.
    m_catalog.replaceAll(rates);
}

void PricingCatalogSource::writeCache(const QByteArray& envelope) {
    // Whole or not at all: a full disk keeps the earlier cache.
    const FileReplaceOutcome written = replaceFileContents(cacheFilePath(), envelope);
    if (!written.ok)
        logPricing(QStringLiteral("cache write failed: ") + written.error);
}
