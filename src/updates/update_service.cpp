/*
 * Fetches the release document over HTTP and compares its version with the running one.
 * checkForUpdate suspends until the reply finishes, turns failures into UpdateCheckFailed and
 * passes a parsed release to evaluate, which needs no network. This object or the reply may be
 * destroyed during the suspension, so both are held in QPointers and tested afterwards.
 */
#include "updates/update_service.h"

#include "updates/version_compare.h"

#include <QCoroNetworkReply>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

Q_LOGGING_CATEGORY(lcUpdates, "tandry.updates")

namespace {

// Marks a reply stopped for its size, so that the code after the wait can tell this from a network
// failure.
const char* kTooLargeProperty = "tandryDocumentTooLarge";

} // namespace

UpdateService::UpdateService(UpdateConfig config, QNetworkAccessManager* network, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_network(network) {
    // A manager created here is a child of the service and is destroyed with it; a passed one
    // stays with its owner.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
}

UpdateService::~UpdateService() = default;

QCoro::Task<UpdateStatus> UpdateService::checkForUpdate() {
    const QUrl url(m_config.latestJsonUrl(), QUrl::StrictMode);
    if (!url.isValid() || !m_network) {
        qCWarning(lcUpdates) << "Release feed address is not usable:" << m_config.latestJsonUrl();
        co_return UpdateCheckFailed{kConnectionFailedMessage};
    }

    QNetworkRequest request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setTransferTimeout(static_cast<int>(m_transferTimeout.count()));

    const QPointer<UpdateService> self(this);
    QPointer<QNetworkReply> reply = m_network->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxDocumentBytes && reply) {
            // Set before abort(), because abort() emits finished and can resume the waiting
            // coroutine, which reads this property.
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    });

    co_await reply.get();
    if (!reply) // the network manager went away with the reply (shutdown)
        co_return UpdateCheckFailed{kConnectionFailedMessage};
    // Scheduled before the test of `self`, so the reply is released even when the service is gone.
    reply->deleteLater();
    if (!self) // the service was destroyed while a borrowed manager kept the request alive
        co_return UpdateCheckFailed{kConnectionFailedMessage};

    // Must come before the error test: an aborted reply also carries an error and would be
    // reported as a connection failure.
    if (reply->property(kTooLargeProperty).toBool()) {
        qCWarning(lcUpdates) << "Release document exceeds" << kMaxDocumentBytes << "bytes";
        co_return UpdateCheckFailed{kMalformedMessage};
    }
    // Without an HTTP status the attribute converts to 0, which the range test below rejects.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        qCInfo(lcUpdates) << "Update check failed:" << status << reply->errorString();
        co_return UpdateCheckFailed{kConnectionFailedMessage};
    }

    const ReleaseDocumentResult parsed = LatestRelease::parse(QString::fromUtf8(reply->readAll()));
    // A missing "version" yields kMalformedMessage, while a numeric "released" yields
    // kUnexpectedFailureMessage.
    if (const auto* error = std::get_if<ReleaseDocumentError>(&parsed)) {
        qCInfo(lcUpdates) << "Release document rejected:" << error->message;
        co_return UpdateCheckFailed{error->kind == ReleaseDocumentError::Kind::format ? kMalformedMessage
                                                                                      : kUnexpectedFailureMessage};
    }
    co_return evaluate(std::get<LatestRelease>(parsed));
}

UpdateStatus UpdateService::evaluate(const LatestRelease& release) const {
    const auto current = SemanticVersion::parse(m_config.currentVersion());
    const auto latest = SemanticVersion::parse(release.version);
    if (!current || !latest)
        return UpdateCheckFailed{kCompareFailedMessage};
    // Latest comes first, so a positive order means the feed is newer: 1.3.0 against a running
    // 1.2.0 gives UpdateAvailable.
    const int order = compareVersions(*latest, *current);
    if (order > 0)
        return UpdateAvailable{release};
    if (order < 0)
        return UpdateAheadOfLatest{m_config.currentVersion(), release};
    return UpdateUpToDate{m_config.currentVersion()};
}
