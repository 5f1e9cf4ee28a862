/*
 * Checks how the update service turns the answer of a release feed into a status: a newer release,
 * up to date, ahead of the feed, or a failure with a message for the user. Most tests hand a
 * running version and a prepared HTTP response to one helper, which serves it from a local server
 * and waits for the service's verdict. Bad documents, versions that cannot be compared and
 * transport failures each have their own message. Separate tests cover the feed address and
 * comparison without a network, and a last group exercises the local server itself.
 */
#include "updates/update_service.h"

#include "support/local_http_server.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class UpdateServiceTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a
    // listening server.
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Each call replaces the handler and builds a new service, so a test can go through many
    // responses without carrying state over. The running version is the one the service believes
    // it has.
    UpdateStatus check(const QString& currentVersion, const HttpResponse& response,
                       std::chrono::milliseconds timeout = UpdateService::kDefaultTransferTimeout) {
        // Every attempt gets the same answer: the network stack retries a request
        // once when the connection closes before any reply.
        server.setHandler([response](const HttpRequest&) { return response; });
        UpdateService service(buildTandryUpdateConfig(currentVersion, server.baseUrl().toString()));
        service.setTransferTimeout(timeout);
        // Runs an event loop until the task completes, which lets the network traffic proceed
        // meanwhile.
        return QCoro::waitFor(service.checkForUpdate());
    }

    // For any other status this gives a text that matches none of the expected messages, so a
    // comparison fails readably instead of reading a missing failure.
    static QString failure(const UpdateStatus& status) {
        const auto* failed = std::get_if<UpdateCheckFailed>(&status);
        return failed ? failed->message : QStringLiteral("<no failure>");
    }

    LocalHttpServer server;
};

TEST_F(UpdateServiceTest, RequestsTheFeedWithoutCaching) {
    check(QStringLiteral("1.4.2"), HttpResponse::json(R"({"version":"1.4.2"})"));
    // Stops here if nothing arrived, because first() must not be called on an empty list.
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/tandry-text/latest.json");
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
}

TEST_F(UpdateServiceTest, ComparesTheDocumentVersionWithTheRunningOne) {
    struct Case {
        const char* running;
        const char* latest;
        // 0 is available, 1 is up to date and 2 is ahead; reordering the variant's alternatives
        // would break these numbers.
        int outcome; // index into UpdateStatus
    };
    // A pre-release sorts below its final version: 1.5.0-beta.1 is news to 1.4.2, but 1.5.0 is
    // already ahead of it.
    const Case cases[] = {
        {"1.4.2", "1.5.0", 0},        {"1.4.2", "1.4.2", 1},        {"1.4.2", "1.4.1", 2},
        {"1.4.2", "1.5.0-beta.1", 0}, {"1.5.0", "1.5.0-beta.1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " -> " + c.latest);
        const QByteArray body = QByteArray(R"({"version":")") + c.latest + R"("})";
        const UpdateStatus status = check(QString::fromUtf8(c.running), HttpResponse::json(body));
        ASSERT_EQ(status.index(), size_t(c.outcome)) << failure(status).toStdString();
        if (const auto* available = std::get_if<UpdateAvailable>(&status)) {
            EXPECT_EQ(available->release.version, QString::fromUtf8(c.latest));
        }
        if (const auto* upToDate = std::get_if<UpdateUpToDate>(&status)) {
            EXPECT_EQ(upToDate->currentVersion, QString::fromUtf8(c.running));
        }
        if (const auto* ahead = std::get_if<UpdateAheadOfLatest>(&status)) {
            EXPECT_EQ(ahead->currentVersion, QString::fromUtf8(c.running));
            EXPECT_EQ(ahead->release.version, QString::fromUtf8(c.latest));
        }
    }
}

TEST_F(UpdateServiceTest, ReadsAFullDocumentSentInFragments) {
    // The first cut falls inside a download address, so the document can only be parsed once the
    // pieces are joined. It also mixes in a numeric download, a null field and an unknown key,
    // none of which may spoil the rest.
    HttpResponse response = HttpResponse::stream(
        {R"({"version":"2.0.0","downloads":{"linux":"https://dl.exa)", R"(mple/t.AppImage","windows":7,)",
         R"("macos":"https://dl.example/t.dmg"},"released":"2026-01-02","min_supported":null,)",
         R"("notes_url":"https://example/notes","extra":[1,2]})"},
        5ms, "application/json");
    const UpdateStatus status = check(QStringLiteral("1.0.0"), response);
    const auto* available = std::get_if<UpdateAvailable>(&status);
    ASSERT_NE(available, nullptr) << failure(status).toStdString();
    const LatestRelease& release = available->release;
    EXPECT_EQ(release.version, QStringLiteral("2.0.0"));
    // The windows entry is dropped because its value is a number; the other two keep their order.
    const QList<std::pair<QString, QString>> downloads{{"linux", "https://dl.example/t.AppImage"},
                                                       {"macos", "https://dl.example/t.dmg"}};
    EXPECT_EQ(release.downloads, downloads);
    EXPECT_EQ(release.released, QStringLiteral("2026-01-02"));
    // An explicit null reads as absent, not as a wrong type.
    EXPECT_EQ(release.minSupported, std::nullopt);
    EXPECT_EQ(release.notesUrl, QStringLiteral("https://example/notes"));
}

TEST_F(UpdateServiceTest, MalformedDocumentsGiveTheMalformedMessage) {
    // The version must be a non-empty string in a top-level object. The last body lacks only its
    // closing brace, so a half document is refused even though its version is readable.
    const char* bodies[] = {
        R"({"downloads":{}})",
        R"({"version":""})",
        R"({"version":7})",
        R"(["1.5.0"])",
        R"("1.5.0")",
        "<html>maintenance</html>",
        "",
        R"({"version":"1.5.0")",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(failure(check(QStringLiteral("1.4.2"), HttpResponse::json(body))),
                  QStringLiteral("The update information was malformed. Please try again later."));
    }
}

TEST_F(UpdateServiceTest, WrongTypesOfOptionalFieldsGiveTheGenericMessage) {
    // The version is valid in each of these, yet one optional field of the wrong type fails the
    // whole check. For downloads this concerns the container: a list is refused, while a single
    // odd entry inside an object is merely left out.
    const char* bodies[] = {
        R"({"version":"1.5.0","released":20260102})",
        R"({"version":"1.5.0","min_supported":true})",
        R"({"version":"1.5.0","notes_url":{"href":"x"}})",
        R"({"version":"1.5.0","downloads":["x"]})",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(failure(check(QStringLiteral("1.4.2"), HttpResponse::json(body))),
                  QStringLiteral("Couldn't check for updates right now."));
    }
}

TEST_F(UpdateServiceTest, UnparsableVersionsCannotBeCompared) {
    // Either side can spoil the comparison: here the feed's version is unreadable, below it is the
    // running one.
    EXPECT_EQ(failure(check(QStringLiteral("1.4.2"), HttpResponse::json(R"({"version":"banana"})"))),
              QStringLiteral("Couldn't compare versions."));
    EXPECT_EQ(failure(check(QStringLiteral("v1.4"), HttpResponse::json(R"({"version":"1.5.0"})"))),
              QStringLiteral("Couldn't compare versions."));
}

TEST_F(UpdateServiceTest, TransportFailuresGiveTheConnectionMessage) {
    const QString connectionMessage =
        QStringLiteral("Couldn't check for updates. Check your connection and try again.");
    struct Case {
        const char* name;
        HttpResponse response;
    };
    // Promises 400 bytes but carries 19 before the connection is cut, so the body is a complete
    // document and only the transfer is at fault.
    HttpResponse truncated = HttpResponse::json(R"({"version":"1.5.0"})").withHeader("Content-Length", "400");
    truncated.ending = HttpResponse::Ending::abort;
    // The 404 case carries a valid newer version, which shows that a good body does not make up
    // for an error status.
    const Case cases[] = {
        {"404 with a valid body", HttpResponse::json(R"({"version":"1.5.0"})", 404)},
        {"500", HttpResponse::make(500, "oops", "text/plain")},
        {"closed without reply", HttpResponse::closeWithoutReply()},
        {"not HTTP at all", HttpResponse::rawBytes("\x01\x02garbage\r\n\r\n")},
        {"body cut short", truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(check(QStringLiteral("1.4.2"), c.response)), connectionMessage);
    }
}

TEST_F(UpdateServiceTest, StalledServerTimesOut) {
    // The short timeout replaces the default to keep the test quick. A stall must give the same
    // message as a broken connection.
    const UpdateStatus status = check(QStringLiteral("1.4.2"), HttpResponse::neverReply(), 200ms);
    EXPECT_EQ(failure(status), QStringLiteral("Couldn't check for updates. Check your connection and try again."));
}

TEST_F(UpdateServiceTest, RefusedConnectionGivesTheConnectionMessage) {
    // The service is built by hand here because check() would point it at the fixture's listening
    // server.
    const quint16 port = LocalHttpServer::unusedPort();
    ASSERT_NE(port, 0);
    UpdateService service(
        buildTandryUpdateConfig(QStringLiteral("1.4.2"), QStringLiteral("http://127.0.0.1:%1").arg(port)));
    EXPECT_EQ(failure(QCoro::waitFor(service.checkForUpdate())),
              QStringLiteral("Couldn't check for updates. Check your connection and try again."));
}

TEST_F(UpdateServiceTest, OversizedDocumentIsRejectedWithoutReadingItAll) {
    // Trailing spaces are legal in JSON, so this document would be valid if it were shorter; only
    // its size can cause the rejection. The padding alone is already one byte over the limit.
    QByteArray padding(UpdateService::kMaxDocumentBytes + 1, ' ');
    const UpdateStatus status = check(QStringLiteral("1.4.2"), HttpResponse::json(R"({"version":"1.5.0"})" + padding));
    EXPECT_EQ(failure(status), QStringLiteral("The update information was malformed. Please try again later."));
}

TEST_F(UpdateServiceTest, SharedNetworkManagerIsUsedWhenGiven) {
    // Lives on the stack and is passed by pointer, so the service must not delete it. Being
    // declared first, it outlives the service.
    QNetworkAccessManager network;
    server.enqueue(HttpResponse::json(R"({"version":"1.4.2"})"));
    UpdateService service(buildTandryUpdateConfig(QStringLiteral("1.4.2"), server.baseUrl().toString()), &network);
    EXPECT_TRUE(std::holds_alternative<UpdateUpToDate>(QCoro::waitFor(service.checkForUpdate())));
}

TEST(UpdateConfigTest, FeedAddressIsBuiltFromOriginAndAppId) {
    const UpdateConfig config = buildTandryUpdateConfig(QStringLiteral("1.4.2"));
    EXPECT_EQ(config.appId(), QStringLiteral("tandry-text"));
    EXPECT_EQ(config.currentVersion(), QStringLiteral("1.4.2"));
    EXPECT_EQ(config.channel(), UpdateChannel::direct);
    EXPECT_EQ(config.releaseBaseUrl(), QStringLiteral(TANDRY_RELEASE_ORIGIN));
    // The origin macro is a string literal, so the compiler joins it with the path that follows.
    EXPECT_EQ(config.latestJsonUrl(), QStringLiteral(TANDRY_RELEASE_ORIGIN "/tandry-text/latest.json"));
    EXPECT_TRUE(config.latestJsonUrl().startsWith(QStringLiteral("https://")));
    // The slash at the end of the origin must not be doubled in the address.
    EXPECT_EQ(buildTandryUpdateConfig(QStringLiteral("1.0.0"), QStringLiteral("https://r.example/")).latestJsonUrl(),
              QStringLiteral("https://r.example/tandry-text/latest.json"));
}

TEST(UpdateEvaluateTest, EvaluatesWithoutTheNetwork) {
    const UpdateService service(buildTandryUpdateConfig(QStringLiteral("1.4.2")));
    LatestRelease release;
    // Version parts compare as numbers: 10 is above 2, whereas a comparison as text would put
    // 1.4.10 below 1.4.2.
    release.version = QStringLiteral("1.4.10");
    EXPECT_EQ(service.evaluate(release), UpdateStatus(UpdateAvailable{release}));
    // Build metadata after the plus sign does not count, so this equals the running 1.4.2, and the
    // status carries the running version without the suffix.
    release.version = QStringLiteral("1.4.2+meta");
    EXPECT_EQ(service.evaluate(release), UpdateStatus(UpdateUpToDate{QStringLiteral("1.4.2")}));
}

// The server is shared by every HTTP client test; these pin down the parts
// the update check does not exercise (streams, request bodies, client aborts).
class LocalHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // Waits for `reply` to finish; answers its error and whole body.
    std::pair<QNetworkReply::NetworkError, QByteArray> fetch(QNetworkReply* reply) {
        // Takes ownership, so the reply is deleted on return and callers must not touch it again.
        // The result is built before that happens.
        std::unique_ptr<QNetworkReply> owned(reply);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        return {reply->error(), reply->readAll()};
    }

    QNetworkAccessManager network;
    LocalHttpServer server;
};

TEST_F(LocalHttpServerTest, StreamsChunksAndRecordsRequestBodies) {
    // The empty piece must not end the stream early, as a zero-length chunk would in chunked
    // encoding. The next two split one two-byte UTF-8 character, which has to arrive with its
    // bytes unchanged.
    server.enqueue(HttpResponse::stream({"data: a\n\n", "", "data: \xc3", "\xa9\n\n"}, 5ms));
    QNetworkRequest request(server.url(QStringLiteral("/v1/chat?x=1")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer k");
    const auto [error, body] = fetch(network.post(request, QByteArray(R"({"stream":true})")));
    EXPECT_EQ(error, QNetworkReply::NoError);
    EXPECT_EQ(body, "data: a\n\ndata: \xc3\xa9\n\n");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");
    // path() leaves out the query, so ?x=1 is gone.
    EXPECT_EQ(server.requests()[0].path(), "/v1/chat");
    // Sent as Authorization and looked up in lower case: header names are matched without regard
    // to case.
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer k");
    EXPECT_EQ(server.requests()[0].body, R"({"stream":true})");
}

TEST_F(LocalHttpServerTest, AbortedStreamEndsAfterThePartialBody) {
    HttpResponse response = HttpResponse::stream({"part one "}, 0ms);
    response.ending = HttpResponse::Ending::abort;
    server.setHandler([response](const HttpRequest&) { return response; });
    // Qt reports a chunked body cut off by the peer sometimes as an error and
    // sometimes as a normal end, so only the delivered bytes are certain.
    const auto [error, body] = fetch(network.get(QNetworkRequest(server.url(QStringLiteral("/s")))));
    Q_UNUSED(error);
    EXPECT_EQ(body, "part one ");
}

TEST_F(LocalHttpServerTest, NoticesWhenTheClientGivesUp) {
    HttpResponse response = HttpResponse::stream({"first"}, 0ms);
    // Holds the connection open after the first piece, so the exchange can only end from the
    // client's side.
    response.ending = HttpResponse::Ending::stall;
    server.enqueue(response);
    QNetworkReply* reply = network.get(QNetworkRequest(server.url(QStringLiteral("/s"))));
    // Waiting for the first bytes makes sure the server is in the middle of its answer when the
    // client aborts.
    QCoro::waitFor(qCoro(reply).waitForReadyRead(5000ms));
    EXPECT_EQ(reply->readAll(), "first");
    reply->abort();
    EXPECT_TRUE(server.waitForClientAborts(1));
    // This reply never goes through fetch(), so it has to be deleted by hand.
    delete reply;
}

} // namespace
