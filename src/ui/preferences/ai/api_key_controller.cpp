/*
 * Handles reading, editing, storing and deleting one provider's key around a store that answers
 * asynchronously. load decides m_status, and edit, save and clear act only while it is ready and
 * no write is running. State changes are announced through changed, both before waiting for the
 * store and after its answer. The controller may be destroyed during a wait, so each coroutine
 * checks a QPointer before it touches a member again.
 */
#include "ui/preferences/ai/api_key_controller.h"

#include "ai/keys/api_key_store.h"

#include <QPointer>

namespace {

QString unavailableText() {
    return ApiKeyController::tr(
        "No secure credential store is available, so API keys can't be read or saved. Start and unlock your "
        "keyring (such as GNOME Keyring or KWallet), then try again.");
}

QString failedText(const QString& error) {
    QString text = ApiKeyController::tr(
        "The credential store didn't give access to the key (it may be locked). Unlock your keyring, then try "
        "again.");
    if (!error.isEmpty())
        text += u' ' + ApiKeyController::tr("(%1)").arg(error);
    return text;
}

} // namespace

ApiKeyController::ApiKeyController(ApiKeyStore& store, AiProvider provider, QObject* parent)
    : QObject(parent), m_store(store), m_provider(provider) {}

QString ApiKeyController::caption() const {
    return tr("%1 API Key").arg(aiProviderLabel(m_provider));
}

QString ApiKeyController::hint() const {
    return tr("Enter your %1 API key").arg(aiProviderLabel(m_provider));
}

QString ApiKeyController::note() const {
    if (m_saved)
        return tr("Key saved");
    if (!aiProviderRequiresApiKey(m_provider))
        return tr("Optional — only needed if this endpoint requires authentication.");
    return {};
}

QCoro::Task<> ApiKeyController::load() {
    QPointer<ApiKeyController> self(this);
    // Numbers each load so that only the latest one counts. If a second call raises the number to
    // 2 while the first still waits with 1, the first answer is dropped.
    const quint64 generation = ++m_generation;
    m_status = Status::loading;
    m_problem.clear();
    Q_EMIT changed();
    ApiKeyStore& store = m_store;
    const ApiKeyRead read = co_await store.readKey(aiProviderKey(m_provider));
    // self is tested first, since m_generation belongs to an object that may be gone.
    if (!self || generation != self->m_generation)
        co_return;
    switch (read.state) {
    case ApiKeyRead::State::stored:
    case ApiKeyRead::State::none:
        self->m_status = Status::ready;
        self->m_text = read.key;
        self->m_edited = false;
        self->m_saved = false;
        break;
    case ApiKeyRead::State::unavailable:
        // m_text stays as it was, but canEdit is now false, which blocks edit, save and clear
        // until a later load succeeds.
        self->m_status = Status::unavailable;
        self->m_problem = unavailableText();
        break;
    case ApiKeyRead::State::failed:
        self->m_status = Status::failed;
        self->m_problem = failedText(read.error);
        break;
    }
    Q_EMIT self->changed();
}

void ApiKeyController::edit(const QString& text) {
    // Setting the same text again neither marks the field as edited nor emits changed.
    if (!canEdit() || text == m_text)
        return;
    m_text = text;
    m_edited = true;
    m_saved = false;
    Q_EMIT changed();
}

QCoro::Task<> ApiKeyController::save() {
    if (!canSave())
        co_return;
    QPointer<ApiKeyController> self(this);
    ApiKeyStore& store = m_store;
    const QString providerKey = aiProviderKey(m_provider);
    // Text of "  abc " is stored as "abc", while blanks alone lead to clearKey.
    const QString trimmed = m_text.trimmed();
    // Set before the wait, so a second save or a clear started meanwhile returns at once.
    m_busy = true;
    m_problem.clear();
    Q_EMIT changed();
    const Result<std::monostate> result =
        trimmed.isEmpty() ? co_await store.clearKey(providerKey) : co_await store.setKey(providerKey, trimmed);
    if (!self)
        co_return;
    // Reset on success and on failure alike, or the field would stay locked.
    self->m_busy = false;
    if (result) {
        // The field takes on the trimmed form, so it matches what was stored.
        self->m_text = trimmed;
        self->m_edited = false;
        self->m_saved = true;
    } else {
        // The typed text stays, so nothing is lost; the user can retry.
        self->m_problem = result.error();
    }
    Q_EMIT self->changed();
}

QCoro::Task<> ApiKeyController::clear() {
    if (!canClear())
        co_return;
    QPointer<ApiKeyController> self(this);
    ApiKeyStore& store = m_store;
    m_busy = true;
    m_problem.clear();
    Q_EMIT changed();
    const Result<std::monostate> result = co_await store.clearKey(aiProviderKey(m_provider));
    if (!self)
        co_return;
    self->m_busy = false;
    if (result) {
        // Emptied only once the store has confirmed, so after a failure the field still shows its
        // text and clear can be tried again.
        self->m_text.clear();
        self->m_edited = false;
        self->m_saved = false;
    } else {
        self->m_problem = result.error();
    }
    Q_EMIT self->changed();
}
