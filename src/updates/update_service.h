#pragma once

#include "updates/update_config.h"
#include "updates/update_models.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <chrono>

class QNetworkAccessManager;

// Reads the maker's release document and compares it with the running
// version. A check never fails as such:
// every problem becomes an UpdateCheckFailed with a message for the user.
class UpdateService final : public QObject {
    Q_OBJECT
public:
    static inline const QString kConnectionFailedMessage =
        QStringLiteral("Couldn't check for updates. Check your connection and try again.");
    static inline const QString kMalformedMessage =
        QStringLiteral("The update information was malformed. Please try again later.");
    static inline const QString kUnexpectedFailureMessage = QStringLiteral("Couldn't check for updates right now.");
    static inline const QString kCompareFailedMessage = QStringLiteral("Couldn't compare versions.");

    // A stalled server must not leave the manual check's progress indicator up for ever.
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout{30'000};
    // The document is a few hundred bytes; anything far larger is not one.
    static constexpr qint64 kMaxDocumentBytes = 1024 * 1024;

    // `network` is borrowed and must outlive the service; without one the service makes its own.
    explicit UpdateService(UpdateConfig config, QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~UpdateService() override;

    const UpdateConfig& config() const { return m_config; }
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    // GET latestJsonUrl (no-cache), read the document, compare versions.
    QCoro::Task<UpdateStatus> checkForUpdate();
    // Compares the running version with `release`'s version.
    UpdateStatus evaluate(const LatestRelease& release) const;

private:
    UpdateConfig m_config;
    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_transferTimeout = kDefaultTransferTimeout;
};
