/*
 * Holds the values an update check works from and derives the feed address from them. The base
 * address is trimmed once at construction, so latestJsonUrl can join its parts without checking
 * for slashes.
 */
#include "updates/update_config.h"

#ifndef TANDRY_RELEASE_ORIGIN
#error "TANDRY_RELEASE_ORIGIN must be defined by the build"
#endif

UpdateConfig::UpdateConfig(QString appId, QString currentVersion, QString releaseBaseUrl, UpdateChannel channel)
    : m_appId(std::move(appId)), m_currentVersion(std::move(currentVersion)),
      m_releaseBaseUrl(std::move(releaseBaseUrl)), m_channel(channel) {
    // A loop, since the base may end in several slashes: "base//" becomes "base".
    while (m_releaseBaseUrl.endsWith(u'/'))
        m_releaseBaseUrl.chop(1);
}

QString UpdateConfig::latestJsonUrl() const {
    return m_releaseBaseUrl + u'/' + m_appId + QStringLiteral("/latest.json");
}

QString defaultReleaseOrigin() {
    return QStringLiteral(TANDRY_RELEASE_ORIGIN);
}

UpdateConfig buildTandryUpdateConfig(const QString& currentVersion, const QString& releaseOrigin) {
    return UpdateConfig(QStringLiteral("tandry-text"), currentVersion, releaseOrigin, UpdateChannel::direct);
}
