#pragma once

#include "core/utils/result.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <variant>

// How one request to the credential store ended.
enum class CredentialStatus {
    ok,          // done; for a read, `secret` holds the value
    notFound,    // no such entry
    unavailable, // no credential store could be reached (no session bus, no Secret Service, ...)
    failed,      // the store answered with an error, refused access or did not answer in time
};

struct CredentialOutcome {
    CredentialStatus status = CredentialStatus::failed;
    QString secret; // only for a successful read
    QString error;  // what the store said, for logs and messages; never holds the secret
};

// The platform's secure credential store, one named secret per entry. Every
// request completes with an outcome value; none throws.
class CredentialBackend {
public:
    virtual ~CredentialBackend() = default;

    // The secret stored under `entry`: `ok` with the secret, or `notFound`.
    virtual QCoro::Task<CredentialOutcome> read(QString entry) = 0;
    // Creates or replaces the entry.
    virtual QCoro::Task<CredentialOutcome> write(QString entry, QString secret) = 0;
    // Deletes the entry; `ok` or `notFound` when there was none.
    virtual QCoro::Task<CredentialOutcome> remove(QString entry) = 0;
    // Like read, but a store that has not answered within `timeout` ends the
    // request as `failed`. Stores that always answer at once need not override it.
    virtual QCoro::Task<CredentialOutcome> readWithin(QString entry, std::chrono::milliseconds timeout) {
        Q_UNUSED(timeout);
        return read(std::move(entry));
    }
};

// The real store through QtKeychain (Secret Service on Linux, Credential
// Manager on Windows). Never falls back to a plaintext file. A request the
// store does not answer within the time-out (a locked keyring may wait for a
// prompt nobody sees) ends as `failed`.
class KeychainCredentialBackend final : public CredentialBackend {
public:
    static constexpr char kService[] = "tandry-text";
    static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

    explicit KeychainCredentialBackend(QString service = QString::fromLatin1(kService),
                                       std::chrono::milliseconds timeout = kDefaultTimeout);

    QCoro::Task<CredentialOutcome> read(QString entry) override;
    QCoro::Task<CredentialOutcome> write(QString entry, QString secret) override;
    QCoro::Task<CredentialOutcome> remove(QString entry) override;
    QCoro::Task<CredentialOutcome> readWithin(QString entry, std::chrono::milliseconds timeout) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

// What a read of one provider's key found, for screens that must tell "no key
// stored" apart from "the credential store could not be asked".
struct ApiKeyRead {
    enum class State {
        stored,      // `key` holds the stored text
        none,        // the store answered: there is no entry
        unavailable, // no credential store could be reached
        failed,      // the store refused, is locked or did not answer in time
    };
    State state = State::failed;
    QString key;   // only for `stored`; never log it
    QString error; // what the store said, for `unavailable` and `failed`
};

// One API key per AI provider, kept only in the credential store: nothing is
// cached here, every call asks the store.
class ApiKeyStore final {
public:
    static constexpr char kEntryPrefix[] = "korvane_api_key_";
    // The message for the user when a key cannot be saved because no
    // credential store can be reached.
    static QString unavailableMessage();

    explicit ApiKeyStore(CredentialBackend& backend);

    // "korvane_api_key_" followed by the provider key.
    static QString entryName(const QString& providerKey);

    // The stored key, or none when there is no entry. When no credential store
    // can be reached this answers none too (and logs why), so a provider that
    // needs a key reports the missing key; other store errors fail.
    QCoro::Task<Result<std::optional<QString>>> getKey(QString providerKey);

    // How long a read of a key the provider can do without may take: a store
    // that is slow or silent then counts as no key, like a missing store.
    static constexpr std::chrono::milliseconds kOptionalKeyTimeout{1500};

    // The key of a provider that works without one (a self-hosted server):
    // the stored key, else none — also when no credential store can be
    // reached, the store fails, or it does not answer within
    // kOptionalKeyTimeout, so the request goes out without a key either way.
    // Such an outcome is only logged at info level.
    QCoro::Task<std::optional<QString>> getOptionalKey(QString providerKey);

    // Like getKey, but keeps an unreachable store apart from a missing entry,
    // so a key field can say which it is instead of showing an empty key.
    QCoro::Task<ApiKeyRead> readKey(QString providerKey);

    // Stores `key` exactly as given. Fails with unavailableMessage() when no
    // credential store can be reached; there is no plaintext fallback.
    QCoro::Task<Result<std::monostate>> setKey(QString providerKey, QString key);

    // Deletes the provider's entry; an absent entry is not an error.
    QCoro::Task<Result<std::monostate>> clearKey(QString providerKey);

private:
    CredentialBackend& m_backend;
};
