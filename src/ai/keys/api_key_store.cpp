/*
 * Reads, saves and deletes one API key per provider in the system's credential store. ApiKeyStore
 * turns a provider key into an entry name, asks its CredentialBackend and translates the
 * CredentialStatus into what each caller needs. KeychainCredentialBackend creates a QtKeychain job
 * for each operation, and runJob starts it, waits with a time limit and converts its result into a
 * CredentialOutcome. The read methods differ mainly in how they treat a store that is unavailable
 * or fails.
 */
#include "ai/keys/api_key_store.h"

#include <QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <qt6keychain/keychain.h>
#include <utility>

namespace {

// The messages logged here contain the entry name and the error text; the secret is not among the
// logged values.
Q_LOGGING_CATEGORY(lcApiKeys, "tandry.apikeys")

CredentialOutcome outcome(CredentialStatus status, QString error = {}) {
    CredentialOutcome result;
    result.status = status;
    result.error = std::move(error);
    return result;
}

// QtKeychain reports a missing session bus or Secret Service as OtherError
// (libsecret gives no finer code), the same as its missing backends.
CredentialStatus statusOf(QKeychain::Error error) {
    // The split matters to callers: getKey treats unavailable as having no key but reports failed
    // as an error. Codes not listed, such as a user denying access, fall to failed.
    switch (error) {
    case QKeychain::NoError:
        return CredentialStatus::ok;
    case QKeychain::EntryNotFound:
        return CredentialStatus::notFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::OtherError:
        return CredentialStatus::unavailable;
    default:
        return CredentialStatus::failed;
    }
}

// Falls back to the numeric error code when the job has no text, so a message built from this
// never ends in nothing.
QString describe(const QKeychain::Job& job) {
    const QString text = job.errorString().trimmed();
    return text.isEmpty() ? QStringLiteral("credential store error %1").arg(static_cast<int>(job.error())) : text;
}

// Starts `job` and waits for it at most `timeout`. The outcome is read while
// the job still exists; a job that runs late deletes itself when it finishes.
template <typename Job, typename ReadResult>
QCoro::Task<CredentialOutcome> runJob(Job* job, std::chrono::milliseconds timeout, ReadResult readResult) {
    // With auto-delete on, the job would schedule its own deletion when it finishes, and its error
    // and secret are still to be read after the wait.
    job->setAutoDelete(false);
    // Without a secure backend the job must fail instead of falling back to unencrypted storage;
    // that failure is what reaches callers as unavailable.
    job->setInsecureFallback(false);
    // Becomes null if something else destroys the job during the wait, which is why the raw
    // pointer is not used after the co_await.
    QPointer<Job> guard(job);
    job->start();
    // An empty result means the timeout passed before the signal came. The cast is there because
    // finished is declared in the base class Job.
    const auto finished = co_await qCoro(static_cast<QKeychain::Job*>(job), &QKeychain::Job::finished, timeout);
    if (!guard)
        co_return outcome(CredentialStatus::failed, QStringLiteral("the credential store request was lost"));
    if (!finished) {
        // Only the waiting stops here, the job is not cancelled. A write or delete reported as
        // timed out may therefore still take effect later.
        guard->setAutoDelete(true);
        // The division keeps fractions: a timeout of 1500 ms is shown as 1.5 seconds.
        co_return outcome(CredentialStatus::failed,
                          QStringLiteral("the credential store did not answer within %1 seconds")
                              .arg(static_cast<double>(timeout.count()) / 1000.0));
    }
    // readResult runs only on success, so secret is filled in no other case. notFound gets no
    // error text because it is an ordinary answer, not a fault.
    CredentialOutcome result = outcome(statusOf(guard->error()));
    if (result.status == CredentialStatus::ok)
        readResult(*guard, result);
    else if (result.status != CredentialStatus::notFound)
        result.error = describe(*guard);
    // Deletion is deferred because this coroutine may have been resumed from within the job's own
    // finished signal.
    guard->deleteLater();
    co_return result;
}

} // namespace

KeychainCredentialBackend::KeychainCredentialBackend(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service)), m_timeout(timeout) {}

QCoro::Task<CredentialOutcome> KeychainCredentialBackend::read(QString entry) {
    return readWithin(std::move(entry), m_timeout);
}

QCoro::Task<CredentialOutcome> KeychainCredentialBackend::readWithin(QString entry, std::chrono::milliseconds timeout) {
    // The job has no parent; runJob takes charge of its lifetime, here and in write and remove.
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(entry);
    // Callers can shorten the wait but not extend it: with m_timeout at 10 s, a request for 2 s
    // waits 2 s and one for 30 s waits 10 s.
    co_return co_await runJob(
        job, std::min(timeout, m_timeout),
        [](QKeychain::ReadPasswordJob& finished, CredentialOutcome& result) { result.secret = finished.textData(); });
}

QCoro::Task<CredentialOutcome> KeychainCredentialBackend::write(QString entry, QString secret) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(entry);
    job->setTextData(secret);
    // A write has nothing to read back, so the callback is empty and the status alone tells the
    // result.
    co_return co_await runJob(job, m_timeout, [](QKeychain::WritePasswordJob&, CredentialOutcome&) {});
}

// Deleting an entry that does not exist can come back as notFound; clearKey decides that this
// counts as success.
QCoro::Task<CredentialOutcome> KeychainCredentialBackend::remove(QString entry) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(entry);
    co_return co_await runJob(job, m_timeout, [](QKeychain::DeletePasswordJob&, CredentialOutcome&) {});
}

QString ApiKeyStore::unavailableMessage() {
    return QStringLiteral("The API key could not be saved because no secure credential store is available. "
                          "Make sure a keyring service (such as GNOME Keyring or KWallet) is running and "
                          "unlocked, then try again.");
}

ApiKeyStore::ApiKeyStore(CredentialBackend& backend) : m_backend(backend) {}

// Every method that reads, writes or deletes a key gets its entry name here, so they agree on
// where it is stored. Changing the prefix would leave keys already saved under the old name
// unreachable.
QString ApiKeyStore::entryName(const QString& providerKey) {
    return QString::fromLatin1(kEntryPrefix) + providerKey;
}

// Success with nullopt means there is no key to use, either because none is stored or because no
// store is available; only failed becomes an error. Callers that must tell the first two apart
// need readKey. providerKey is taken by value, as in the other coroutines here, so that it stays
// valid across the suspension.
QCoro::Task<Result<std::optional<QString>>> ApiKeyStore::getKey(QString providerKey) {
    using KeyResult = Result<std::optional<QString>>;
    const QString entry = entryName(providerKey);
    const CredentialOutcome result = co_await m_backend.read(entry);
    switch (result.status) {
    case CredentialStatus::ok:
        co_return KeyResult::success(result.secret);
    case CredentialStatus::notFound:
        co_return KeyResult::success(std::nullopt);
    case CredentialStatus::unavailable:
        qCWarning(lcApiKeys) << "No secure credential store available; reading" << entry
                             << "as no key:" << result.error;
        co_return KeyResult::success(std::nullopt);
    case CredentialStatus::failed:
        break;
    }
    qCWarning(lcApiKeys) << "Could not read" << entry << "from the credential store:" << result.error;
    co_return KeyResult::failure(QStringLiteral("Could not read the API key: ") + result.error);
}

// For requests that can go out without a key: no status becomes an error for the caller. The wait
// is limited by kOptionalKeyTimeout, so a store that does not answer holds up the request no
// longer than that.
QCoro::Task<std::optional<QString>> ApiKeyStore::getOptionalKey(QString providerKey) {
    const QString entry = entryName(providerKey);
    const CredentialOutcome result = co_await m_backend.readWithin(entry, kOptionalKeyTimeout);
    switch (result.status) {
    case CredentialStatus::ok:
        co_return result.secret;
    case CredentialStatus::notFound:
        co_return std::nullopt;
    case CredentialStatus::unavailable:
    case CredentialStatus::failed:
        break;
    }
    // Expected on machines without a keyring; the request goes out without a key.
    qCInfo(lcApiKeys) << "Sending without a key: could not read" << entry << "-" << result.error;
    co_return std::nullopt;
}

// Keeps all four statuses apart instead of folding unavailable into having no key. key is set only
// for stored, and error only for unavailable and failed.
QCoro::Task<ApiKeyRead> ApiKeyStore::readKey(QString providerKey) {
    const QString entry = entryName(providerKey);
    const CredentialOutcome result = co_await m_backend.read(entry);
    ApiKeyRead read;
    switch (result.status) {
    case CredentialStatus::ok:
        read.state = ApiKeyRead::State::stored;
        read.key = result.secret;
        break;
    case CredentialStatus::notFound:
        read.state = ApiKeyRead::State::none;
        break;
    case CredentialStatus::unavailable:
        qCWarning(lcApiKeys) << "No secure credential store available for" << entry << ":" << result.error;
        read.state = ApiKeyRead::State::unavailable;
        read.error = result.error;
        break;
    case CredentialStatus::failed:
        qCWarning(lcApiKeys) << "Could not read" << entry << "from the credential store:" << result.error;
        read.state = ApiKeyRead::State::failed;
        read.error = result.error;
        break;
    }
    co_return read;
}

// Stores the key exactly as given, without trimming it or checking for an empty one. An
// unavailable store gets the message with advice on keyring services, while other errors carry the
// store's own text.
QCoro::Task<Result<std::monostate>> ApiKeyStore::setKey(QString providerKey, QString key) {
    const QString entry = entryName(providerKey);
    const CredentialOutcome result = co_await m_backend.write(entry, std::move(key));
    switch (result.status) {
    case CredentialStatus::ok:
        co_return Result<std::monostate>::success({});
    case CredentialStatus::unavailable:
        qCWarning(lcApiKeys) << "No secure credential store available; not saving" << entry << ":" << result.error;
        co_return Result<std::monostate>::failure(unavailableMessage());
    // notFound is no meaningful answer to a write, so it is reported as a failure and not mistaken
    // for a saved key.
    case CredentialStatus::notFound:
    case CredentialStatus::failed:
        break;
    }
    qCWarning(lcApiKeys) << "Could not save" << entry << "in the credential store:" << result.error;
    co_return Result<std::monostate>::failure(QStringLiteral("Could not save the API key: ") + result.error);
}

QCoro::Task<Result<std::monostate>> ApiKeyStore::clearKey(QString providerKey) {
    const QString entry = entryName(providerKey);
    const CredentialOutcome result = co_await m_backend.remove(entry);
    switch (result.status) {
    case CredentialStatus::ok:
    // The aim is that no key remains, so a missing entry is a success and clearing twice does no
    // harm.
    case CredentialStatus::notFound:
        co_return Result<std::monostate>::success({});
    case CredentialStatus::unavailable:
        qCWarning(lcApiKeys) << "No secure credential store available; cannot delete" << entry << ":" << result.error;
        // Has its own wording because unavailableMessage() speaks of saving a key.
        co_return Result<std::monostate>::failure(
            QStringLiteral("The API key could not be removed because no secure credential store is available."));
    case CredentialStatus::failed:
        break;
    }
    qCWarning(lcApiKeys) << "Could not delete" << entry << "from the credential store:" << result.error;
    co_return Result<std::monostate>::failure(QStringLiteral("Could not remove the API key: ") + result.error);
}
