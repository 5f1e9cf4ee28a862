// Talks to a real Secret Service: the test starts its own session bus and a
// gnome-keyring-daemon with a fresh, unlocked login keyring in a temporary
// home, and stops exactly those two processes afterwards.

#include "support/await_task.h"
#include "ai_core/api_keys/api_key_store.h"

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

// Environment every test here runs under: no display (a keyring prompt would
// wait for a user) and no desktop hint that could steer QtKeychain to KWallet.
void isolateEnvironment(const QTemporaryDir& root) {
    const QString home = root.filePath(QStringLiteral("home"));
    const QString runtime = root.filePath(QStringLiteral("run"));
    QDir().mkpath(home + QStringLiteral("/.local/share"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_KEYRING_CONTROL"})
        qunsetenv(name);
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A private D-Bus session bus with gnome-keyring's Secret Service on it.
class PrivateSecretService {
public:
    ~PrivateSecretService() {
        stop(m_keyring);
        stop(m_bus);
    }

    // Empty on success, else what went wrong.
    QString start(const QTemporaryDir& root) {
        isolateEnvironment(root);
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_bus.waitForStarted(5000))
            return QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        while (!m_bus.canReadLine()) {
            if (!m_bus.waitForReadyRead(5000))
                return QStringLiteral("dbus-daemon printed no address");
        }
        const QByteArray address = m_bus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        m_keyring.start(QStringLiteral("gnome-keyring-daemon"), {"--foreground", "--unlock", "--components=secrets"});
        if (!m_keyring.waitForStarted(5000))
            return QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        // With --unlock the login keyring's password is read from stdin; a new
        // home gets a new keyring, created unlocked.
        m_keyring.write("keyring-test-password");
        m_keyring.closeWriteChannel();

        for (int attempt = 0; attempt < 100; ++attempt) {
            if (_secretServiceOnBus())
                return {};
            if (m_keyring.state() == QProcess::NotRunning)
                return QStringLiteral("gnome-keyring-daemon exited: ") + QString::fromLocal8Bit(m_keyring.readAllStandardError());
            QTest::qWait(100);
        }
        return QStringLiteral("the Secret Service did not appear on the bus");
    }

private:
    static bool _secretServiceOnBus() {
        QProcess query;
        query.start(QStringLiteral("dbus-send"),
                    {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
        if (!query.waitForFinished(5000))
            return false;
        return query.readAllStandardOutput().contains("boolean true");
    }

    QProcess m_bus;
    QProcess m_keyring;
};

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
    isolateEnvironment(root);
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
