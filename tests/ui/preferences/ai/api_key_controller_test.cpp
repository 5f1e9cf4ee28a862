// The API-key field's states against a recording credential store, including
// a store that cannot be reached and one that is locked.

#include "support/await_task.h"
#include "support/fake_credential_backend.h"

#include "ai/keys/api_key_store.h"
#include "ui/preferences/ai/api_key_controller.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Status = ApiKeyController::Status;

class ApiKeyControllerTest : public ::testing::Test {
protected:
    void load(ApiKeyController& c) { QCoro::waitFor(c.load()); }

    FakeCredentialBackend m_backend;
    ApiKeyStore m_store{m_backend};
};

TEST_F(ApiKeyControllerTest, ShowsTheStoredKeyAndTheCaptions) {
    m_backend.setEntry(QStringLiteral("korvane_api_key_openai"), QStringLiteral("sk-stored"));
    ApiKeyController c(m_store, AiProvider::openai);
    EXPECT_EQ(c.status(), Status::loading);
    EXPECT_FALSE(c.canEdit());
    load(c);
    EXPECT_EQ(c.status(), Status::ready);
    EXPECT_EQ(c.text(), QStringLiteral("sk-stored"));
    EXPECT_EQ(c.caption(), QStringLiteral("OpenAI API Key"));
    EXPECT_EQ(c.hint(), QStringLiteral("Enter your OpenAI API key"));
    EXPECT_FALSE(c.canSave()); // nothing edited yet
    EXPECT_TRUE(c.canClear());
    EXPECT_TRUE(c.note().isEmpty());
}

TEST_F(ApiKeyControllerTest, OtherProviderSaysTheKeyIsOptional) {
    ApiKeyController c(m_store, AiProvider::other);
    load(c);
    EXPECT_EQ(c.status(), Status::ready);
    EXPECT_TRUE(c.text().isEmpty());
    EXPECT_FALSE(c.canClear());
    EXPECT_EQ(c.note(), QStringLiteral("Optional — only needed if this endpoint requires authentication."));
}

TEST_F(ApiKeyControllerTest, SaveTrimsAndStoresThenShowsKeySavedUntilTheNextEdit) {
    ApiKeyController c(m_store, AiProvider::anthropic);
    load(c);
    c.edit(QStringLiteral("  sk-ant-123 \t"));
    EXPECT_TRUE(c.canSave());
    QCoro::waitFor(c.save());
    EXPECT_EQ(m_backend.entries().value(QStringLiteral("korvane_api_key_anthropic")), QStringLiteral("sk-ant-123"));
    EXPECT_EQ(c.text(), QStringLiteral("sk-ant-123"));
    EXPECT_TRUE(c.showsSavedNote());
    EXPECT_EQ(c.note(), QStringLiteral("Key saved"));
    EXPECT_FALSE(c.canSave());
    c.edit(QStringLiteral("sk-ant-1234"));
    EXPECT_FALSE(c.showsSavedNote());
    EXPECT_TRUE(c.canSave());
}

TEST_F(ApiKeyControllerTest, SavingBlanksDeletesTheStoredKey) {
    m_backend.setEntry(QStringLiteral("korvane_api_key_gemini"), QStringLiteral("old"));
    ApiKeyController c(m_store, AiProvider::gemini);
    load(c);
    c.edit(QStringLiteral("   "));
    QCoro::waitFor(c.save());
    EXPECT_FALSE(m_backend.entries().contains(QStringLiteral("korvane_api_key_gemini")));
    EXPECT_EQ(m_backend.calls().last().operation, FakeCredentialBackend::Operation::remove);
    EXPECT_TRUE(c.text().isEmpty());
    EXPECT_TRUE(c.showsSavedNote());
}

TEST_F(ApiKeyControllerTest, ClearDeletesAndEmptiesTheField) {
    m_backend.setEntry(QStringLiteral("korvane_api_key_grok"), QStringLiteral("xai-1"));
    ApiKeyController c(m_store, AiProvider::grok);
    load(c);
    QCoro::waitFor(c.clear());
    EXPECT_FALSE(m_backend.entries().contains(QStringLiteral("korvane_api_key_grok")));
    EXPECT_TRUE(c.text().isEmpty());
    EXPECT_FALSE(c.canClear());
}

TEST_F(ApiKeyControllerTest, AnUnreachableOrLockedStoreIsNotAnEmptyKeyAndRefusesSaving) {
    struct Case {
        CredentialStatus forced;
        Status shown;
        QString problemStart;
    };
    const QList<Case> cases = {
        {CredentialStatus::unavailable, Status::unavailable, QStringLiteral("No secure credential store is available")},
        {CredentialStatus::failed, Status::failed, QStringLiteral("The credential store didn't give access")},
    };
    for (const Case& k : cases) {
        m_backend.setForcedStatus(k.forced, QStringLiteral("collection is locked"));
        ApiKeyController c(m_store, AiProvider::openai);
        load(c);
        EXPECT_EQ(c.status(), k.shown);
        EXPECT_TRUE(c.problem().startsWith(k.problemStart)) << c.problem().toStdString();
        EXPECT_FALSE(c.canEdit());
        c.edit(QStringLiteral("sk-new"));
        EXPECT_TRUE(c.text().isEmpty());
        EXPECT_FALSE(c.canSave());
        m_backend.clearCalls();
        QCoro::waitFor(c.save());
        EXPECT_TRUE(m_backend.calls().isEmpty()); // nothing was written anywhere

        // Once the store answers again, "Try again" reads the key.
        m_backend.setForcedStatus(std::nullopt);
        m_backend.setEntry(QStringLiteral("korvane_api_key_openai"), QStringLiteral("sk-back"));
        load(c);
        EXPECT_EQ(c.status(), Status::ready);
        EXPECT_EQ(c.text(), QStringLiteral("sk-back"));
        EXPECT_TRUE(c.problem().isEmpty());
    }
}

TEST_F(ApiKeyControllerTest, AFailedSaveKeepsTheTypedKeyAndSaysWhy) {
    ApiKeyController c(m_store, AiProvider::openrouter);
    load(c);
    c.edit(QStringLiteral("sk-or-typed"));
    m_backend.setForcedStatus(CredentialStatus::unavailable);
    QCoro::waitFor(c.save());
    EXPECT_EQ(c.problem(), ApiKeyStore::unavailableMessage());
    EXPECT_EQ(c.text(), QStringLiteral("sk-or-typed"));
    EXPECT_TRUE(c.isEdited());
    EXPECT_FALSE(c.showsSavedNote());
    EXPECT_TRUE(m_backend.entries().isEmpty());
}

TEST_F(ApiKeyControllerTest, StoreReadKeepsUnavailableApartFromNoEntry) {
    EXPECT_EQ(awaitTask(m_store.readKey(QStringLiteral("openai"))).state, ApiKeyRead::State::none);
    m_backend.setForcedStatus(CredentialStatus::unavailable);
    EXPECT_EQ(awaitTask(m_store.readKey(QStringLiteral("openai"))).state, ApiKeyRead::State::unavailable);
    m_backend.setForcedStatus(CredentialStatus::failed);
    EXPECT_EQ(awaitTask(m_store.readKey(QStringLiteral("openai"))).state, ApiKeyRead::State::failed);
}

} // namespace
