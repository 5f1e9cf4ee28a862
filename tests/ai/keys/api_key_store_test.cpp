/*
 * Tests ApiKeyStore against FakeCredentialBackend, which holds entries, records calls and can be
 * made to answer with a given status. Store calls are asynchronous, so awaitTask or QCoro::waitFor
 * runs each to its result before the next one starts. Expectations look at both ends: the result
 * the caller gets, and the entries or calls the backend saw. Together they pin down which backend
 * states count as a failure and which simply mean that there is no key.
 */
#include "ai/keys/api_key_store.h"
#include "support/await_task.h"
#include "support/fake_credential_backend.h"

#include <QEventLoop>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Call = FakeCredentialBackend::Call;
using Op = FakeCredentialBackend::Operation;

// GoogleTest builds a new fixture for each test, so entries, recorded calls and a forced status do
// not leak from one test to another.
class ApiKeyStoreTest : public ::testing::Test {
protected:
    // Must stay declared before the store, since members are initialised in declaration order and
    // the store is constructed from it.
    FakeCredentialBackend backend;
    ApiKeyStore store{backend};
};

TEST_F(ApiKeyStoreTest, EntryIsThePrefixFollowedByTheProviderKey) {
    const char* providers[] = {"openai", "anthropic", "gemini", "grok", "openrouter", "other"};
    for (const char* provider : providers)
        EXPECT_EQ(ApiKeyStore::entryName(QString::fromLatin1(provider)),
                  QStringLiteral("korvane_api_key_") + QString::fromLatin1(provider));
}

TEST_F(ApiKeyStoreTest, SetGetAndClearGoStraightToTheStore) {
    // The spaces at both ends would disappear if the store trimmed or normalised the key on its
    // way to the backend.
    ASSERT_TRUE(awaitTask(store.setKey("openai", " sk-test 123 ")).isOk());
    EXPECT_EQ(backend.entries().value("korvane_api_key_openai"), QStringLiteral(" sk-test 123 "))
        << "the key is stored exactly as given";

    const auto key = awaitTask(store.getKey("openai"));
    ASSERT_TRUE(key.isOk());
    EXPECT_EQ(key.value(), std::optional<QString>(QStringLiteral(" sk-test 123 ")));

    ASSERT_TRUE(awaitTask(store.clearKey("openai")).isOk());
    const auto cleared = awaitTask(store.getKey("openai"));
    ASSERT_TRUE(cleared.isOk());
    // An absent entry is a successful read with no value, so callers must check the optional as
    // well as isOk().
    EXPECT_EQ(cleared.value(), std::nullopt);

    // Nothing is cached: each call was one request to the store.
    EXPECT_EQ(backend.calls(), (QList<Call>{{Op::write, "korvane_api_key_openai", " sk-test 123 "},
                                            {Op::read, "korvane_api_key_openai", ""},
                                            {Op::remove, "korvane_api_key_openai", ""},
                                            {Op::read, "korvane_api_key_openai", ""}}));
}

TEST_F(ApiKeyStoreTest, ReplacingAKeyKeepsOnlyTheNewOne) {
    ASSERT_TRUE(awaitTask(store.setKey("anthropic", "first")).isOk());
    ASSERT_TRUE(awaitTask(store.setKey("anthropic", "second")).isOk());
    EXPECT_EQ(awaitTask(store.getKey("anthropic")).value(), std::optional<QString>("second"));
}

TEST_F(ApiKeyStoreTest, EachProviderKeepsItsOwnEntry) {
    ASSERT_TRUE(awaitTask(store.setKey("openai", "key-openai")).isOk());
    ASSERT_TRUE(awaitTask(store.setKey("other", "key-other")).isOk());
    ASSERT_TRUE(awaitTask(store.clearKey("openai")).isOk());
    EXPECT_EQ(awaitTask(store.getKey("other")).value(), std::optional<QString>("key-other"));
    EXPECT_EQ(awaitTask(store.getKey("openai")).value(), std::nullopt);
    // Comparing the whole list of names shows that clearing removes the entry itself instead of
    // leaving one with a blank value.
    EXPECT_EQ(backend.entries().keys(), QStringList{"korvane_api_key_other"});
}

TEST_F(ApiKeyStoreTest, ClearingAnAbsentEntryIsNotAnError) {
    EXPECT_TRUE(awaitTask(store.clearKey("gemini")).isOk());
}

TEST_F(ApiKeyStoreTest, WithoutAReachableStoreWritingFailsAndReadingGivesNoKey) {
    // Put into the backend directly, so the later nullopt cannot be explained by a missing entry.
    backend.setEntry("korvane_api_key_openai", "sk-secret");
    backend.setForcedStatus(CredentialStatus::unavailable, "no session bus");

    const auto written = awaitTask(store.setKey("openai", "sk-new"));
    ASSERT_FALSE(written.isOk());
    EXPECT_EQ(written.error(), ApiKeyStore::unavailableMessage());
    // Error texts may be shown or logged, so the key passed in must not appear in them.
    EXPECT_FALSE(written.error().contains("sk-new"));

    const auto read = awaitTask(store.getKey("openai"));
    ASSERT_TRUE(read.isOk());
    // An unreachable store reads as "no key" and not as an error, although writing and clearing in
    // the same state do fail.
    EXPECT_EQ(read.value(), std::nullopt);

    EXPECT_FALSE(awaitTask(store.clearKey("openai")).isOk());
    // The failed write and the failed clear must both leave the earlier entry as it was.
    EXPECT_EQ(backend.entries().value("korvane_api_key_openai"), QStringLiteral("sk-secret"));
}

TEST_F(ApiKeyStoreTest, OtherStoreErrorsReachTheCallerAsFailures) {
    // Unlike unavailable, this status makes reading fail too, and the backend's detail is passed
    // on behind a prefix naming the operation.
    backend.setForcedStatus(CredentialStatus::failed, "the credential store did not answer within 10 seconds");
    const auto read = awaitTask(store.getKey("grok"));
    ASSERT_FALSE(read.isOk());
    EXPECT_EQ(read.error(),
              QStringLiteral("Could not read the API key: the credential store did not answer within 10 seconds"));
    const auto written = awaitTask(store.setKey("grok", "k"));
    ASSERT_FALSE(written.isOk());
    EXPECT_EQ(written.error(),
              QStringLiteral("Could not save the API key: the credential store did not answer within 10 seconds"));
    EXPECT_FALSE(awaitTask(store.clearKey("grok")).isOk());
}

TEST_F(ApiKeyStoreTest, AnOptionalKeyIsTheStoredOneOrNoneWhateverKeptTheStoreFromAnswering) {
    backend.setEntry("korvane_api_key_other", "other-key");
    // getOptionalKey yields the optional itself with no result around it, so a caller cannot tell
    // a missing entry from a store that did not answer.
    EXPECT_EQ(QCoro::waitFor(store.getOptionalKey("other")), std::optional<QString>(QStringLiteral("other-key")));
    EXPECT_EQ(QCoro::waitFor(store.getOptionalKey("lmstudio")), std::nullopt) << "no entry";

    // The entry for "other" is still present, so nullopt here comes from the status alone. For
    // failed this differs from getKey, which reports an error.
    for (const CredentialStatus status : {CredentialStatus::unavailable, CredentialStatus::failed}) {
        SCOPED_TRACE(int(status));
        backend.setForcedStatus(status, "the credential store did not answer within 1.5 seconds");
        EXPECT_EQ(QCoro::waitFor(store.getOptionalKey("other")), std::nullopt);
    }
}

} // namespace
