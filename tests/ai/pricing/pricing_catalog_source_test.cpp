/*
 * Drives PricingCatalogSource from start to finish: a price feed or cache file goes in, and the
 * tests check the rates in the catalogue, the cache file on disk and the log lines. The fixture
 * gives every test its own temporary directory, fake clock, catalogue and local HTTP server, so
 * ages and responses are set by hand. Responses have to be queued before the call that fetches
 * them. Coroutines are run to their end with QCoro::waitFor. Log lines reach the tests through a
 * process-wide Qt message handler that the fixture installs and later puts back.
 */
#include "ai/pricing/pricing_catalog.h"
#include "ai/pricing/pricing_catalog_source.h"
#include "support/fake_clock.h"
#include "support/local_http_server.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Qt takes a plain function pointer as message handler, so the lines need a place outside the
// fixture. The list outlives each test, which is why SetUp clears it.
QStringList& capturedLog() {
    static QStringList log;
    return log;
}

// Keeps only lines with the pricing prefix. Other Qt messages would upset the tests that expect an
// exact number of lines.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(QStringLiteral("[pricing]")))
        capturedLog().append(message);
}

// Covers a full price, a model without a price, a price with input only, and a provider without
// models. kFeedRates must change along with it.
const QByteArray kFeed = R"({
  "openai": {"id": "openai", "models": {
    "gpt-4.1": {"id": "gpt-4.1", "cost": {"input": 2, "output": 8}},
    "no-price": {"id": "no-price"}
  }},
  "anthropic": {"models": {"claude-x": {"cost": {"input": 3}}}},
  "empty": {"models": {}}
})";

// What kFeed has to turn into: "no-price" and "empty" drop out, and the missing output price of
// claude-x becomes 0.
const PricingTable kFeedRates{
    {QStringLiteral("openai"), {{QStringLiteral("gpt-4.1"), ModelRate{2, 8}}}},
    {QStringLiteral("anthropic"), {{QStringLiteral("claude-x"), ModelRate{3, 0}}}},
};

// The same rates that writeCache puts on disk. The provider does not occur in kFeed, so a download
// that merged instead of replacing would leave "google" behind and fail the comparison.
const PricingTable kCacheRates{
    {QStringLiteral("google"), {{QStringLiteral("gemini-x"), ModelRate{0.15, 0.6}}}},
};

// A file that can't be opened gives the same empty array as an empty file. Callers that parse the
// result therefore check for an object first.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PricingSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        capturedLog().clear();
        // The handler is global to the process, so the old one is kept for TearDown. Should an
        // assertion above fail, previousHandler stays null, which Qt takes as a request for its
        // default handler.
        previousHandler = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    // Reads shippedPath at the time of the call, so a test that wants another path must set it
    // before making the source.
    std::unique_ptr<PricingCatalogSource> makeSource(const QUrl& feed) {
        return std::make_unique<PricingCatalogSource>(catalog, clock, shippedPath, cacheDir(), feed);
    }
    std::unique_ptr<PricingCatalogSource> makeSource() { return makeSource(server.url(QStringLiteral("/api.json"))); }

    // Nothing creates this directory in SetUp. A test that downloads without calling writeCache
    // relies on the source to create it.
    QString cacheDir() const { return dir.filePath(QStringLiteral("support")); }
    QString cachePath() const { return QDir(cacheDir()).filePath(QStringLiteral("model_pricing_cache.json")); }

    // A cache file as an earlier run left it, downloaded `age` ago.
    void writeCache(std::chrono::seconds age, const char* etag = "\"abc\"") {
        // mkpath also succeeds when the directory exists, so the helper can be called repeatedly.
        // A failed ASSERT here leaves only the helper, not the calling test.
        ASSERT_TRUE(QDir().mkpath(cacheDir()));
        // ISODate writes whole seconds. Tests that compare the time read back with the fake clock
        // depend on that clock having no fraction of a second.
        Json meta = {{"source", "https://example.test/api.json"},
                     {"fetched_at", clock.nowUtc().addSecs(-age.count()).toString(Qt::ISODate).toStdString()}};
        if (etag)
            meta["etag"] = etag;
        // The brace depth matters: nlohmann reads a list of pairs that start with a string as an
        // object. With one level fewer, the inner part would become an array or a different
        // object.
        const Json envelope = {{"meta", meta},
                               {"providers", {{"google", {{"gemini-x", {{"in", 0.15}, {"out", 0.6}}}}}}}};
        // The file is closed and flushed when the helper returns, before a source reads it.
        QFile file(cachePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(envelope.dump()));
    }

    QTemporaryDir dir;
    FakeClock clock;
    PricingCatalog catalog;
    LocalHttpServer server;
    QString shippedPath = QStringLiteral(TANDRY_SOURCE_DIR "/assets/model_pricing.json");
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(PricingSourceTest, LoadShippedFillsCatalogueWithoutMarkingItFresh) {
    // Shipped prices fill the table but carry no download time, so the source stays stale and a
    // later refresh still goes out.
    auto source = makeSource();
    source->loadShipped();
    EXPECT_EQ(catalog.rates().value(QStringLiteral("openai")).value(QStringLiteral("gpt-4.1")), (ModelRate{2, 8}));
    EXPECT_FALSE(source->lastFetched().has_value());
    EXPECT_TRUE(source->isStale());
    EXPECT_TRUE(capturedLog().isEmpty());
}

TEST_F(PricingSourceTest, MissingShippedCopyIsOnlyLogged) {
    // Filled beforehand, so that a failed load that emptied the catalogue would be noticed.
    catalog.replaceAll(kCacheRates);
    shippedPath = dir.filePath(QStringLiteral("missing.json"));
    auto source = makeSource();
    source->loadShipped();
    EXPECT_EQ(catalog.rates(), kCacheRates);
    ASSERT_EQ(capturedLog().size(), 1);
    EXPECT_TRUE(capturedLog().first().startsWith(QStringLiteral("[pricing] bundled asset load failed: ")));
}

TEST_F(PricingSourceTest, FreshCacheIsLoadedAndSkipsTheNetwork) {
    writeCache(23h);
    auto source = makeSource();
    QCoro::waitFor(source->warmUp());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(catalog.rates(), kCacheRates);
    // The age comes from fetched_at in the file, not from the moment of loading. Otherwise each
    // start would make old prices look new.
    EXPECT_EQ(source->lastFetched(), clock.nowUtc().addSecs(-23 * 3600));
    EXPECT_EQ(source->etag(), QStringLiteral("\"abc\""));

    clock.advance(1h); // exactly 24 hours old is still fresh
    EXPECT_FALSE(source->isStale());
    clock.advance(1s);
    EXPECT_TRUE(source->isStale());
}

TEST_F(PricingSourceTest, StaleCacheRefreshesWithItsEntityTag) {
    writeCache(25h);
    // 25 hours is one past the limit, so warmUp loads the cache first and then downloads.
    server.enqueue(HttpResponse::json(kFeed).withHeader("ETag", "\"v2\""));
    auto source = makeSource();
    QCoro::waitFor(source->warmUp());

    ASSERT_EQ(server.requests().size(), 1);
    // The quotes are part of an entity tag and have to go back to the server exactly as they were
    // stored.
    EXPECT_EQ(server.requests().first().header("if-none-match"), "\"abc\"");
    EXPECT_EQ(catalog.rates(), kFeedRates);
    EXPECT_EQ(source->etag(), QStringLiteral("\"v2\""));
    EXPECT_EQ(source->lastFetched(), clock.nowUtc());
}

TEST_F(PricingSourceTest, SuccessfulDownloadWritesCacheAndReplacesCatalogue) {
    catalog.replaceAll(kCacheRates);
    server.enqueue(HttpResponse::json(kFeed).withHeader("ETag", "W/\"v1\""));
    auto source = makeSource();
    QCoro::waitFor(source->refresh());

    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path(), "/api.json");
    EXPECT_EQ(request.header("accept"), "application/json");
    // No cache was loaded, so there is no tag to send.
    EXPECT_FALSE(request.hasHeader("if-none-match"));

    EXPECT_EQ(catalog.rates(), kFeedRates);
    EXPECT_EQ(source->lastFetched(), clock.nowUtc());
    EXPECT_EQ(source->etag(), QStringLiteral("W/\"v1\""));
    EXPECT_FALSE(source->isRefreshing());

    // The last argument turns exceptions off: bad text gives a discarded value, which the next
    // check catches. Indexing a const Json with a missing key is undefined, so that check has to
    // come first.
    const Json cache = Json::parse(readFile(cachePath()).toStdString(), nullptr, false);
    ASSERT_TRUE(cache.is_object());
    EXPECT_EQ(cache["meta"]["source"], server.url(QStringLiteral("/api.json")).toString().toStdString());
    // Written out rather than computed from the clock, to pin the stored format: UTC, whole
    // seconds, a trailing Z.
    EXPECT_EQ(cache["meta"]["fetched_at"], "2026-03-14T09:26:53Z");
    EXPECT_EQ(cache["meta"]["etag"], "W/\"v1\"");
    // ordered_json compares objects in key order, so this also requires the providers in feed
    // order, openai before anthropic.
    EXPECT_EQ(cache["providers"], Json::parse(R"({"openai": {"gpt-4.1": {"in": 2, "out": 8}},
                                                  "anthropic": {"claude-x": {"in": 3, "out": 0}}})"));

    // A later run reads back exactly what was written.
    PricingCatalog reloaded;
    // Built by hand because makeSource would tie it to the fixture's catalogue, which already
    // holds these rates and would prove nothing.
    PricingCatalogSource second(reloaded, clock, shippedPath, cacheDir(), server.url(QStringLiteral("/api.json")));
    second.loadCache();
    EXPECT_EQ(reloaded.rates(), kFeedRates);
    EXPECT_EQ(second.lastFetched(), clock.nowUtc());
    EXPECT_EQ(second.etag(), QStringLiteral("W/\"v1\""));
    EXPECT_TRUE(capturedLog().isEmpty());
}

TEST_F(PricingSourceTest, DownloadWithoutEntityTagLeavesItOut) {
    server.enqueue(HttpResponse::json(kFeed));
    auto source = makeSource();
    QCoro::waitFor(source->refresh());
    EXPECT_FALSE(source->etag().has_value());
    const Json cache = Json::parse(readFile(cachePath()).toStdString(), nullptr, false);
    ASSERT_TRUE(cache.is_object());
    // The key must be absent altogether, not present with a null or empty value.
    EXPECT_FALSE(cache["meta"].contains("etag"));
}

TEST_F(PricingSourceTest, NotModifiedKeepsDataAndMakesItFreshAgain) {
    writeCache(25h);
    const QByteArray cacheBefore = readFile(cachePath());
    server.enqueue(HttpResponse::make(304, QByteArray()));
    auto source = makeSource();
    source->loadCache();
    ASSERT_TRUE(source->isStale());
    QCoro::waitFor(source->refreshIfStale());

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(catalog.rates(), kCacheRates);
    EXPECT_EQ(source->lastFetched(), clock.nowUtc());
    EXPECT_EQ(source->etag(), QStringLiteral("\"abc\""));
    EXPECT_FALSE(source->isStale());
    // The 304 renews the time in memory only. The file still says 25 hours ago, so a source that
    // loads it afterwards starts out stale again.
    EXPECT_EQ(readFile(cachePath()), cacheBefore);
    EXPECT_TRUE(capturedLog().isEmpty());
}

TEST_F(PricingSourceTest, FailedRefreshesAreOnlyLoggedAndKeepTheData) {
    const quint16 refusedPort = LocalHttpServer::unusedPort();
    const QUrl refusedUrl(QStringLiteral("http://127.0.0.1:%1/api.json").arg(refusedPort));
    const QString feedAddress = server.url(QStringLiteral("/api.json")).toString();
    struct Case {
        const char* name;
        std::optional<HttpResponse> response; // none: the connection is refused
        QString expectedLog;                  // exact, or a prefix when it ends with ": "
    };
    // The first two log the address and status. "garbage" arrives with status 200, so only its
    // body is at fault. The last is a valid feed whose one model has an empty cost: it leaves no
    // rates, counts as no update and logs nothing.
    const QList<Case> cases{
        {"server error", HttpResponse::make(500, "oops", "text/plain"),
         QStringLiteral("[pricing] refresh: ") + feedAddress + QStringLiteral(" -> 500")},
        {"not found", HttpResponse::make(404, "", "text/plain"),
         QStringLiteral("[pricing] refresh: ") + feedAddress + QStringLiteral(" -> 404")},
        {"garbage", HttpResponse::make(200, "<html>not json", "text/html"),
         QStringLiteral("[pricing] refresh failed: pricing feed is not valid JSON")},
        {"not an object", HttpResponse::json("[1, 2]"),
         QStringLiteral("[pricing] refresh failed: pricing feed is not a JSON object")},
        {"connection refused", std::nullopt, QStringLiteral("[pricing] refresh failed: ")},
        {"trims to nothing", HttpResponse::json(R"({"x": {"models": {"m": {"cost": {}}}}})"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the log and the cache file are reset in each round.
        capturedLog().clear();
        writeCache(25h);
        const QByteArray cacheBefore = readFile(cachePath());
        // The refused case never reaches the server, so a response queued for it would be left
        // over for the next case.
        if (c.response)
            server.enqueue(*c.response);
        auto source = c.response ? makeSource() : makeSource(refusedUrl);
        source->loadCache();
        // Taken after loading, so it is the time from the file. A failed attempt must not move it,
        // or the old prices would pass as fresh.
        const auto fetchedBefore = source->lastFetched();

        QCoro::waitFor(source->refresh());

        EXPECT_EQ(catalog.rates(), kCacheRates);
        EXPECT_EQ(source->lastFetched(), fetchedBefore);
        EXPECT_EQ(source->etag(), QStringLiteral("\"abc\""));
        EXPECT_TRUE(source->isStale());
        EXPECT_FALSE(source->isRefreshing());
        EXPECT_EQ(readFile(cachePath()), cacheBefore);
        if (c.expectedLog.isEmpty()) {
            EXPECT_TRUE(capturedLog().isEmpty()) << capturedLog().join(u'\n').toStdString();
        } else {
            ASSERT_EQ(capturedLog().size(), 1);
            // The reason for a refused connection comes from the network layer and varies by
            // platform. Only the prefix is compared, plus the fact that some text follows it.
            if (c.expectedLog.endsWith(QStringLiteral(": "))) {
                EXPECT_TRUE(capturedLog().first().startsWith(c.expectedLog)) << capturedLog().first().toStdString();
                EXPECT_GT(capturedLog().first().size(), c.expectedLog.size());
            } else {
                EXPECT_EQ(capturedLog().first(), c.expectedLog);
            }
        }
    }
}

TEST_F(PricingSourceTest, ConcurrentRefreshesMakeOneRequest) {
    HttpResponse slow = HttpResponse::json(kFeed);
    // Holds the first request open while the second call runs to its end.
    slow.headDelay = 200ms;
    server.enqueue(slow);
    auto source = makeSource();

    // A QCoro task starts running when called and returns at its first suspension, so the flag can
    // be checked before any event loop runs.
    auto first = source->refresh();
    EXPECT_TRUE(source->isRefreshing());
    auto second = source->refresh(); // returns at once without waiting for the first
    QCoro::waitFor(std::move(second));
    EXPECT_TRUE(source->isRefreshing());
    QCoro::waitFor(std::move(first));

    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(source->isRefreshing());
    EXPECT_EQ(catalog.rates(), kFeedRates);

    // The flag is cleared, so a later refresh goes out again.
    server.enqueue(HttpResponse::make(304, QByteArray()));
    // Any answer would do here, as only the number of requests is checked.
    QCoro::waitFor(source->refresh());
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(PricingSourceTest, UnreadableCacheIsLoggedAndIgnored) {
    ASSERT_TRUE(QDir().mkpath(cachePath())); // a directory where the file should be
    catalog.replaceAll(kCacheRates);
    auto source = makeSource();
    source->loadCache();
    EXPECT_EQ(catalog.rates(), kCacheRates);
    EXPECT_FALSE(source->lastFetched().has_value());
    ASSERT_EQ(capturedLog().size(), 1);
    EXPECT_TRUE(capturedLog().first().startsWith(QStringLiteral("[pricing] cache load failed: ")));
}

TEST_F(PricingSourceTest, BrokenOrTooDeepCacheIsKeptAsideAndTheCatalogueStays) {
    // The first text is balanced, about 200 KB, and nests 100,000 arrays, enough to exhaust the
    // stack of a parser that recurses without a limit. The second is simply cut off.
    const QByteArray cases[] = {
        "{\"providers\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
        "{\"providers\": {\"openai\": ",
    };
    for (const QByteArray& content : cases) {
        // Shortened so that a failure doesn't print the whole nested text.
        SCOPED_TRACE(content.left(40).toStdString());
        ASSERT_TRUE(QDir().mkpath(cacheDir()));
        // Removes the set-aside file of the previous round, so that exactly one is found below.
        for (const QString& name : QDir(cacheDir()).entryList(QDir::Files))
            QFile::remove(QDir(cacheDir()).filePath(name));
        {
            // The inner scope closes the file before the source reads and renames it. Windows, for
            // one, can refuse to rename a file that is still open.
            QFile file(cachePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        catalog.replaceAll(kCacheRates);
        auto source = makeSource();
        source->loadCache();
        EXPECT_EQ(catalog.rates(), kCacheRates);
        EXPECT_TRUE(source->isStale()); // the next refresh writes a new cache
        const QStringList broken =
            QDir(cacheDir()).entryList({QStringLiteral("model_pricing_cache.json.broken-*")}, QDir::Files);
        // Has to stop the test here, since broken[0] is read next.
        ASSERT_EQ(broken.size(), 1);
        QFile kept(QDir(cacheDir()).filePath(broken[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), content);
        // The file was moved, not copied, so the next load doesn't trip over the same content.
        EXPECT_FALSE(QFile::exists(cachePath()));
    }
}

} // namespace
