#pragma once

#include "ai/ai_provider.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class ApiKeyStore;

// The API-key field of one provider without its widgets. The key lives only
// in the credential store; when the store cannot be asked the field says so
// (an unreachable store must not look like an empty key) and nothing can be
// saved until it answers again.
class ApiKeyController final : public QObject {
    Q_OBJECT
public:
    enum class Status {
        loading,     // the stored key is being read
        ready,       // the field shows the stored key (empty when none)
        unavailable, // no credential store could be reached
        failed,      // the store refused, is locked or did not answer
    };

    ApiKeyController(ApiKeyStore& store, AiProvider provider, QObject* parent = nullptr);

    AiProvider provider() const { return m_provider; }
    Status status() const { return m_status; }
    bool isBusy() const { return m_busy; }
    const QString& text() const { return m_text; }
    bool isEdited() const { return m_edited; }
    bool showsSavedNote() const { return m_saved; }

    // label + " API Key".
    QString caption() const;
    // "Enter your " + label + " API key".
    QString hint() const;
    // "Key saved", the optional-key note, or nothing.
    QString note() const;
    // What went wrong with the store (reading or the last save / clear); empty when nothing did.
    QString problem() const { return m_problem; }

    bool canEdit() const { return m_status == Status::ready && !m_busy; }
    bool canSave() const { return canEdit() && m_edited; }
    bool canClear() const { return canEdit() && !m_text.isEmpty(); }

    // Reads the stored key (again).
    QCoro::Task<> load();
    // The user typed: the text is kept, "Key saved" goes away.
    void edit(const QString& text);
    // Trims the text; stores it when not empty, deletes the key otherwise.
    QCoro::Task<> save();
    // Deletes the stored key and empties the field.
    QCoro::Task<> clear();

Q_SIGNALS:
    void changed();

private:
    ApiKeyStore& m_store;
    AiProvider m_provider;
    Status m_status = Status::loading;
    bool m_busy = false;
    QString m_text;
    bool m_edited = false;
    bool m_saved = false;
    QString m_problem;
    quint64 m_generation = 0;
};
