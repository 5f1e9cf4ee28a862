// Talks to a real Secret Service: the test starts its own session bus and a
// gnome-keyring-daemon with a fresh, unlocked login keyring in a temporary
// home, and stops exactly those two processes afterwards.

#include "ai/keys/api_key_store.h"
#include "support/await_task.h"
#include "support/private_secret_service.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <qt6keychain/keychain.h>

namespace {

using namespace std::chrono_literals;

// Reads an entry straight through QtKeychain, to see what the store holds
// independently of the code under test.
std::optional<QString> readDirectly(const QString& entry) {
    QKeychain::ReadPasswordJob job(QStringLiteral("tandry-text"));
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(entry);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

// Runs first: libsecret keeps the first session bus it reaches for the rest
// of the process.
TEST(ApiKeyStoreKeyringTest, WithoutAReachableStoreWritingFailsAndReadingGivesNoKey) {
    QTemporaryDir root;
    isolateSecretServiceEnvironment(root);
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root.filePath(QStringLiteral("no-bus-here"))).toUtf8());

    KeychainCredentialBackend backend;
    ApiKeyStore store(backend);
    const auto written = awaitTask(store.setKey("openai", "sk-never-stored"));
    ASSERT_FALSE(written.isOk());
    EXPECT_EQ(written.error(), ApiKeyStore::unavailableMessage());

    const auto read = awaitTask(store.getKey("openai"));
    ASSERT_TRUE(read.isOk()) << read.error().toStdString();
    EXPECT_EQ(read.value(), std::nullopt);
}

TEST(ApiKeyStoreKeyringTest, WritesReadsAndDeletesKeysInTheSecretService) {
    QTemporaryDir root;
    PrivateSecretService service;
    const QString error = service.start(root);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    KeychainCredentialBackend backend;
    ApiKeyStore store(backend);

    const auto absent = awaitTask(store.getKey("openai"));
    ASSERT_TRUE(absent.isOk()) << absent.error().toStdString();
    EXPECT_EQ(absent.value(), std::nullopt);

    const auto written = awaitTask(store.setKey("openai", "sk-live-Ünïcode 123"));
    ASSERT_TRUE(written.isOk()) << written.error().toStdString();
    ASSERT_TRUE(awaitTask(store.setKey("other", "other-key")).isOk());
    EXPECT_EQ(readDirectly(QStringLiteral("korvane_api_key_openai")), std::optional<QString>("sk-live-Ünïcode 123"));

    // A second store over a second backend sees the same entries: nothing lives in memory.
    KeychainCredentialBackend otherBackend;
    ApiKeyStore otherStore(otherBackend);
    const auto read = awaitTask(otherStore.getKey("openai"));
    ASSERT_TRUE(read.isOk()) << read.error().toStdString();
    EXPECT_EQ(read.value(), std::optional<QString>("sk-live-Ünïcode 123"));

    ASSERT_TRUE(awaitTask(store.setKey("openai", "sk-replaced")).isOk());
    EXPECT_EQ(awaitTask(store.getKey("openai")).value(), std::optional<QString>("sk-replaced"));

    const auto cleared = awaitTask(store.clearKey("openai"));
    ASSERT_TRUE(cleared.isOk()) << cleared.error().toStdString();
    EXPECT_EQ(awaitTask(store.getKey("openai")).value(), std::nullopt);
    EXPECT_EQ(readDirectly(QStringLiteral("korvane_api_key_openai")), std::nullopt);
    const auto clearedAgain = awaitTask(store.clearKey("openai"));
    EXPECT_TRUE(clearedAgain.isOk()) << clearedAgain.error().toStdString();

    EXPECT_EQ(awaitTask(store.getKey("other")).value(), std::optional<QString>("other-key"));
}

} // namespace
