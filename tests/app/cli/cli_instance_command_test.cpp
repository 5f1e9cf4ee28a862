// `tandry-text palette` and `tandry-text apply ID` the way a desktop's own
// shortcut runs them: the real executable, talking to an instance that
// listens in this process on a real socket.

#include "app/desktop/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// What run() hands back once the process has ended. An exit code of -1 stands for a run that
// crashed, so it can't be mistaken for the 0 and 1 that the tests expect.
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class CliInstanceCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid());
        // Owner-only access (0700) is what the XDG Base Directory specification requires of
        // XDG_RUNTIME_DIR, and run() points that variable at this folder.
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // run() passes on only the folder, so this file name has to be the one the executable
        // looks for there. With another name, the command would find no instance.
        m_instance = std::make_unique<SingleInstance>(m_runtime.filePath(QStringLiteral("tandry-text.sock")));
        // Accepts exactly one id, so "case.snake" is let through and "case.shouting" is refused,
        // whatever transforms the application really has.
        m_instance->setTransformCheck([](const QString& id) { return id == u"case.snake"; });
        ASSERT_TRUE(m_instance->listen());
    }

    // Runs the command while this thread's event loop serves the instance.
    CliRun run(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // These three subfolders are not created here. That way anything found in m_profile after
        // a run was made by the command.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_profile.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_profile.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_profile.filePath(QStringLiteral("cache")));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TANDRY_CLI_PATH), args);
        EXPECT_TRUE(process.waitForStarted(10000));
        // qWaitFor keeps processing events while it waits. A plain waitForFinished() would block
        // the thread that has to answer the command on the socket.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_profile;
    // Declared last and so destroyed first, while the folder that holds its socket still exists.
    std::unique_ptr<SingleInstance> m_instance;
};

TEST_F(CliInstanceCommandTest, PaletteAndApplyReachTheInstanceAndOpenNothingElse) {
    // The spies must be connected before the first run, since they record only signals emitted
    // after that. Their counts add up over both runs, so palette still has to be 1 after the
    // apply.
    QSignalSpy palette(m_instance.get(), &SingleInstance::paletteRequested);
    QSignalSpy apply(m_instance.get(), &SingleInstance::applyRequested);
    QSignalSpy shown(m_instance.get(), &SingleInstance::showRequested);

    CliRun result = run({QStringLiteral("palette")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    EXPECT_EQ(palette.size(), 1);
    EXPECT_TRUE(apply.isEmpty());

    result = run({QStringLiteral("apply"), QStringLiteral("case.snake")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    ASSERT_EQ(apply.size(), 1);
    EXPECT_EQ(apply[0][0].toString(), QStringLiteral("case.snake"));
    EXPECT_EQ(palette.size(), 1);
    EXPECT_EQ(shown.size(), 0);
    // No preference file, database or cache: the commands only talk to the socket.
    EXPECT_TRUE(QDir(m_profile.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(m_profile.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
}

TEST_F(CliInstanceCommandTest, AnUnknownTransformIsRefusedByTheInstance) {
    QSignalSpy apply(m_instance.get(), &SingleInstance::applyRequested);
    const CliRun result = run({QStringLiteral("apply"), QStringLiteral("case.shouting")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_EQ(result.err, "Unknown transform: case.shouting\n");
    EXPECT_TRUE(apply.isEmpty());
}

TEST_F(CliInstanceCommandTest, AnInstanceThatEndedIsNotRunning) {
    // Copied first, because m_instance is null after the reset.
    const QString path = m_instance->socketPath();
    m_instance.reset();
    const QByteArray message = "Tandry Text is not running; start it first (tandry-text) and try again\n";
    CliRun result = run({QStringLiteral("palette")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, message);
#ifdef Q_OS_LINUX
    // A crash leaves the socket file behind with nobody listening on it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // bind() creates the socket file and fails if the path is taken, so this also shows that the
    // ended instance left no file there. The zeroed address supplies the null byte after the
    // copied path. Closing the descriptor doesn't remove the file.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
    result = run({QStringLiteral("apply"), QStringLiteral("case.snake")});
    EXPECT_EQ(result.exitCode, 1);
    // Connecting now fails because nobody listens, not because the file is absent, yet the user
    // must get the same message.
    EXPECT_EQ(result.err, message);
#endif
}

} // namespace
