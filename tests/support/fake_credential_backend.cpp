/*
 * Answers credential requests from a map in memory. Each request is recorded first, then given the
 * forced outcome if one is set, and only otherwise touches the entries. So calls() also lists
 * requests that were made to fail, and those leave the stored secrets unchanged.
 */
#include "support/fake_credential_backend.h"

#include <utility>

namespace {

CredentialOutcome withStatus(CredentialStatus status, QString secret = {}, QString error = {}) {
    CredentialOutcome outcome;
    outcome.status = status;
    outcome.secret = std::move(secret);
    outcome.error = std::move(error);
    return outcome;
}

} // namespace

// An empty result means "carry on as usual". A forced outcome never carries a secret, not even
// with the status ok.
std::optional<CredentialOutcome> FakeCredentialBackend::_forced() const {
    if (!m_forcedStatus)
        return std::nullopt;
    return withStatus(*m_forcedStatus, {}, m_forcedError);
}

void FakeCredentialBackend::setForcedStatus(std::optional<CredentialStatus> status, QString error) {
    m_forcedStatus = status;
    m_forcedError = std::move(error);
}

QCoro::Task<CredentialOutcome> FakeCredentialBackend::read(QString entry) {
    m_calls.append({Operation::read, entry, {}});
    if (auto forced = _forced())
        co_return *forced;
    const auto it = m_entries.constFind(entry);
    if (it == m_entries.cend())
        co_return withStatus(CredentialStatus::notFound);
    co_return withStatus(CredentialStatus::ok, *it);
}

QCoro::Task<CredentialOutcome> FakeCredentialBackend::write(QString entry, QString secret) {
    m_calls.append({Operation::write, entry, secret});
    if (auto forced = _forced())
        co_return *forced;
    m_entries.insert(entry, secret);
    co_return withStatus(CredentialStatus::ok);
}

QCoro::Task<CredentialOutcome> FakeCredentialBackend::remove(QString entry) {
    m_calls.append({Operation::remove, entry, {}});
    if (auto forced = _forced())
        co_return *forced;
    // QMap::remove returns how many entries it removed, so 0 means there was none by that name.
    if (m_entries.remove(entry) == 0)
        co_return withStatus(CredentialStatus::notFound);
    co_return withStatus(CredentialStatus::ok);
}
