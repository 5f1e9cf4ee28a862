#pragma once

#include "ai/keys/api_key_store.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// An in-memory credential store that records every request, for tests of code
// that keeps secrets. It can be switched to answer like an unreachable store
// or a failing one.
class FakeCredentialBackend final : public CredentialBackend {
public:
    enum class Operation { read, write, remove };

    struct Call {
        Operation operation;
        QString entry;
        QString secret; // only for writes
        bool operator==(const Call&) const = default;
    };

    QCoro::Task<CredentialOutcome> read(QString entry) override;
    QCoro::Task<CredentialOutcome> write(QString entry, QString secret) override;
    QCoro::Task<CredentialOutcome> remove(QString entry) override;

    // Every later request answers with this status (and error text) instead of
    // touching the entries; nullopt returns to normal behaviour.
    void setForcedStatus(std::optional<CredentialStatus> status, QString error = QStringLiteral("forced failure"));

    const QList<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    const QMap<QString, QString>& entries() const { return m_entries; }
    void setEntry(const QString& entry, const QString& secret) { m_entries.insert(entry, secret); }

private:
    std::optional<CredentialOutcome> _forced() const;

    QMap<QString, QString> m_entries;
    QList<Call> m_calls;
    std::optional<CredentialStatus> m_forcedStatus;
    QString m_forcedError;
};
