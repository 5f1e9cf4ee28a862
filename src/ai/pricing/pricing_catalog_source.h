#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class Clock;
class PricingCatalog;
class QNetworkAccessManager;

// Fills the shared PricingCatalog in three layers: the copy shipped with the
// application, the download cached by an earlier run, and a fresh download
// from the public pricing feed once the cached one is more than a day old.
// Nothing here ever reaches the user: every failure is a "[pricing] " debug
// message and the catalogue keeps its last good data.
class PricingCatalogSource final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kDefaultFeedUrl = "https://models.dev/api.json";
    static constexpr const char* kCacheFileName = "model_pricing_cache.json";

    // `shippedPath` is the envelope bundled with the application (a file or a
    // Qt resource path); the cache file lives in `cacheDirectory`. Without a
    // `network` the source makes its own access manager. `catalog` and `clock`
    // must outlive the source.
    PricingCatalogSource(PricingCatalog& catalog, const Clock& clock, QString shippedPath, QString cacheDirectory,
                         QUrl feedUrl = QUrl(QString::fromLatin1(kDefaultFeedUrl)),
                         QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~PricingCatalogSource() override;

    // Replaces the catalogue with the shipped copy; leaves the freshness alone.
    void loadShipped();
    // Replaces the catalogue with the cached download (when there is one with
    // prices) and takes over its download time and entity tag.
    void loadCache();

    // No confirmed download yet, or the last one is more than 24 hours old.
    bool isStale() const;
    std::optional<QDateTime> lastFetched() const { return m_lastFetched; }
    std::optional<QString> etag() const { return m_etag; }
    bool isRefreshing() const { return m_refreshing; }
    QString cacheFilePath() const;
    QUrl feedUrl() const { return m_feedUrl; }

    // Downloads the feed (conditionally, when an entity tag is known) and
    // replaces the catalogue and the cache with it. A call while another
    // refresh runs returns at once.
    QCoro::Task<> refresh();
    QCoro::Task<> refreshIfStale();
    // loadCache(), then refreshIfStale().
    QCoro::Task<> warmUp();

private:
    void writeCache(const QByteArray& envelope);

    PricingCatalog& m_catalog;
    const Clock& m_clock;
    QString m_shippedPath;
    QString m_cacheDirectory;
    QUrl m_feedUrl;
    QPointer<QNetworkAccessManager> m_network;
    std::optional<QDateTime> m_lastFetched;
    std::optional<QString> m_etag;
    bool m_refreshing = false;
};
