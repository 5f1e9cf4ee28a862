#pragma once

#include <QString>

// How this copy of the program is distributed. Only direct downloads from the
// maker check the release feed.
enum class UpdateChannel { direct };

// What the update check needs to know, fixed at start-up.
class UpdateConfig final {
public:
    // `releaseBaseUrl` is an origin such as "https://releases.example"; a trailing '/' is dropped.
    UpdateConfig(QString appId, QString currentVersion, QString releaseBaseUrl,
                 UpdateChannel channel = UpdateChannel::direct);

    const QString& appId() const { return m_appId; }
    const QString& currentVersion() const { return m_currentVersion; }
    const QString& releaseBaseUrl() const { return m_releaseBaseUrl; }
    UpdateChannel channel() const { return m_channel; }
    // releaseBaseUrl + "/" + appId + "/latest.json"
    QString latestJsonUrl() const;

    bool operator==(const UpdateConfig&) const = default;

private:
    QString m_appId;
    QString m_currentVersion;
    QString m_releaseBaseUrl;
    UpdateChannel m_channel;
};

// The maker's release origin this build was configured with.
QString defaultReleaseOrigin();

// This program's configuration: app id "tandry-text", the direct channel and
// the release origin (the build's own unless a test points it elsewhere).
UpdateConfig buildTandryUpdateConfig(const QString& currentVersion,
                                     const QString& releaseOrigin = defaultReleaseOrigin());
