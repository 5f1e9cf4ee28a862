/*
 * Checks the single-instance socket end to end: an instance listens in the test's thread while a
 * client, usually on a pool thread, sends a request line and reads the answer. The client calls
 * block and the instance is served by the event loop, so the helpers run the client through
 * QtConcurrent and spin the loop until it is done. Accepted requests surface as signals counted by
 * spies, and refused ones must leave those counts alone. The line encoding is tested without a
 * socket, and on Linux the peer check and the choice of socket folder are tested against real
 * modes, owners and a forked process.
 */
#include "app/desktop/single_instance.h"
#include "app/desktop/single_instance_access.h"
#include "app/desktop/single_instance_client.h"
#include "app/desktop/single_instance_protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using instance_protocol::Request;
using instance_protocol::Verb;

// Waits for a result computed on another thread while this thread's event
// loop serves the instance, as a second process would be served.
template <typename T> T awaitOtherThread(QFuture<T> future) {
    // qWaitFor processes events while it polls, which is what lets the instance answer. A timeout
    // only records a failure: result() then blocks this thread, without events, until the future
    // finishes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    return future.result();
}

// The second start talks to the first from another thread, as a second
// process would, while this thread's event loop serves the first.
bool notifyFromAnotherThread(const QString& path) {
    // The temporary SingleInstance is made and destroyed on the worker, so no QObject is shared
    // between the two threads. The path is copied into the lambda for the same reason.
    return awaitOtherThread(QtConcurrent::run([path] { return SingleInstance(path).notifyRunningInstance(); }));
}

InstanceReply askFromAnotherThread(const QString& path, const Request& request) {
    return awaitOtherThread(QtConcurrent::run([path, request] { return askRunningInstance(path, request); }));
}

// Sends `bytes` as they are and collects everything the instance writes back
// until it closes the connection (or 10 s pass).
struct RawExchange {
    QByteArray received;
    // Stays false when connecting failed and when the last wait ran out with the socket still
    // connected.
    bool closedByInstance = false;
};
// Bypasses the client code and its encoder, so a test can send lines that a real client would not
// produce.
RawExchange sendRawFromAnotherThread(const QString& path, const QByteArray& bytes) {
    return awaitOtherThread(QtConcurrent::run([path, bytes] {
        RawExchange exchange;
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(5000))
            return exchange;
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        // waitForReadyRead() fails on a disconnect or after 10 s without new data, and either ends
        // the loop. The 10 s start afresh after every chunk.
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(10000))
            exchange.received += socket.readAll();
        // Bytes that arrived together with the disconnect are still buffered; without this last
        // read they would be missing from the result.
        exchange.received += socket.readAll();
        // The state tells the two ways out of the loop apart: a socket that is still connected
        // here means the wait timed out.
        exchange.closedByInstance = socket.state() != QLocalSocket::ConnectedState;
        return exchange;
    }));
}

TEST(SingleInstance, SecondStartReachesTheFirstWhichShowsItsWindow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    SingleInstance first(path);
    // This may run in the test's own thread because no listener exists whose event loop would have
    // to answer.
    EXPECT_FALSE(first.notifyRunningInstance()); // nobody there yet
    ASSERT_TRUE(first.listen());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    EXPECT_TRUE(notifyFromAnotherThread(path));
    EXPECT_EQ(shown.size(), 1);
    // The second call shows that the listener keeps serving after its first connection has ended.
    EXPECT_TRUE(notifyFromAnotherThread(path));
    EXPECT_EQ(shown.size(), 2);
}

TEST(SingleInstance, StaleSocketOfACrashedRunIsReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    {
        // An ordinary empty file takes the place of the leftover socket. It must not count as a
        // running instance, and listen() has to succeed although the path is taken. The block
        // closes the file before the instance touches the path.
        QFile leftover(path);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(path);
    EXPECT_FALSE(instance.notifyRunningInstance());
    ASSERT_TRUE(instance.listen());
    QSignalSpy shown(&instance, &SingleInstance::showRequested);
    EXPECT_TRUE(notifyFromAnotherThread(path));
    EXPECT_EQ(shown.size(), 1);
}

TEST(SingleInstance, SocketIsPrivateToTheUser) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    SingleInstance instance(path);
    ASSERT_TRUE(instance.listen());
    const QFile::Permissions permissions = QFile::permissions(path);
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
#ifdef Q_OS_LINUX
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so the
    // comparison demands exactly 0600 and no extra bit.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
#endif
}

TEST(SingleInstance, CommandsAreAnnouncedWithTheirTransform) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    SingleInstance instance(path);
    // The check decides which ids an apply request may name. It knows two ids here, so the
    // well-formed `case.shouting` further down is refused by the check and not by the parser.
    instance.setTransformCheck([](const QString& id) { return id == u"case.snake" || id == u"custom.preset.17.2"; });
    ASSERT_TRUE(instance.listen());
    QSignalSpy shown(&instance, &SingleInstance::showRequested);
    QSignalSpy palette(&instance, &SingleInstance::paletteRequested);
    QSignalSpy apply(&instance, &SingleInstance::applyRequested);

    EXPECT_EQ(askFromAnotherThread(path, Request{Verb::palette, {}}).outcome, InstanceReply::Outcome::accepted);
    EXPECT_EQ(palette.size(), 1);
    for (const QString& id : {QStringLiteral("case.snake"), QStringLiteral("custom.preset.17.2")}) {
        EXPECT_EQ(askFromAnotherThread(path, Request{Verb::apply, id}).outcome, InstanceReply::Outcome::accepted);
        // Stops the test before takeLast() would be called on an empty list.
        ASSERT_FALSE(apply.isEmpty());
        // Taking the entry out empties the spy again, so the next round sees its own signal and
        // the isEmpty() check after the refusal starts from nothing.
        EXPECT_EQ(apply.takeLast().at(0).toString(), id);
    }

    const InstanceReply unknown = askFromAnotherThread(path, Request{Verb::apply, QStringLiteral("case.shouting")});
    EXPECT_EQ(unknown.outcome, InstanceReply::Outcome::refused);
    EXPECT_EQ(unknown.detail, QStringLiteral("Unknown transform: case.shouting"));
    EXPECT_TRUE(apply.isEmpty());
    // Still the one palette request from the start: neither the apply requests nor the refusal
    // raised another signal.
    EXPECT_EQ(palette.size(), 1);
    EXPECT_EQ(shown.size(), 0);
}

// The client has its answer while the instance is still inside the handler
// of the request: the capture a command sets going is never waited for.
TEST(SingleInstance, TheAnswerGoesOutBeforeTheRequestIsActedOn) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    SingleInstance instance(path);
    ASSERT_TRUE(instance.listen());
    // Atomic because the pool thread sets it while the handler in this thread polls it.
    std::atomic<bool> answered = false;
    bool answeredWhileActing = false;
    // Runs in this thread, from within the event loop that awaitOtherThread() spins. It blocks
    // that loop for up to 1000 × 10 ms = 10 s, so an answer that depended on further event
    // processing could not reach the client in time.
    QObject::connect(&instance, &SingleInstance::paletteRequested, [&] {
        // No event processing here: the instance is busy, as in a capture.
        for (int i = 0; i < 1000 && !answered; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Keeps what was known at the moment the handler ended; reading `answered` after the wait
        // would be true in either case.
        answeredWhileActing = answered;
    });
    // Capturing by reference is sound because awaitOtherThread() below waits for the future before
    // these locals go out of scope.
    QFuture<InstanceReply> reply = QtConcurrent::run([&] {
        InstanceReply result = askRunningInstance(path, Request{Verb::palette, {}}, 10000);
        answered = true;
        return result;
    });
    EXPECT_EQ(awaitOtherThread(reply).outcome, InstanceReply::Outcome::accepted);
    EXPECT_TRUE(answeredWhileActing);
}

TEST(SingleInstance, MalformedAndOversizedRequestsAreRefusedAndTheConnectionClosed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    // No transform check is set in this test, so the form of the line alone decides: the made-up
    // id of repeated `a` further down is accepted.
    SingleInstance instance(path);
    ASSERT_TRUE(instance.listen());
    QSignalSpy shown(&instance, &SingleInstance::showRequested);
    QSignalSpy palette(&instance, &SingleInstance::paletteRequested);
    QSignalSpy apply(&instance, &SingleInstance::applyRequested);
    struct Case {
        const char* name;
        // A QByteArray carries its own length, so a NUL inside survives: `apply case`, the NUL,
        // `snake` and the line feed make 10 + 1 + 5 + 1 = 17 bytes.
        QByteArray bytes;
        // The answer line; empty: dropped without one.
        QByteArray answer;
    };
    const QByteArray longId(instance_protocol::kMaxTransformIdLength + 1, 'a');
    // Two kinds of refusal are told apart. A line of acceptable length with bad content gets an
    // error answer; a line that is too long is dropped without a word, whether or not its line
    // feed ever comes.
    const std::vector<Case> cases = {
        {"unknown verb", "quit\n", "error malformed request\n"},
        {"verb in capitals", "PALETTE\n", "error malformed request\n"},
        {"carriage return", "palette\r\n", "error malformed request\n"},
        {"argument to palette", "palette now\n", "error malformed request\n"},
        {"apply without id", "apply\n", "error malformed request\n"},
        {"apply with an empty id", "apply \n", "error malformed request\n"},
        {"two spaces", "apply  case.snake\n", "error malformed request\n"},
        {"id with a slash", "apply ../case.snake\n", "error malformed request\n"},
        {"id with a space", "apply case snake\n", "error malformed request\n"},
        {"id with a NUL", QByteArray("apply case\0snake\n", 17), "error malformed request\n"},
        {"id with UTF-8", "apply case.sn\xc3\xa4ke\n", "error malformed request\n"},
        {"id one past the limit", "apply " + longId + "\n", {}},
        {"a long line without an end", QByteArray(4096, 'x'), {}},
        {"a long line that ends", QByteArray(4096, 'x') + "\n", {}},
    };
    // A connection is opened per case, so one refusal cannot influence the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawExchange exchange = sendRawFromAnotherThread(path, c.bytes);
        EXPECT_TRUE(exchange.closedByInstance);
        EXPECT_EQ(exchange.received, c.answer);
    }
    EXPECT_EQ(shown.size() + palette.size() + apply.size(), 0);

    // Only the first line of a connection is read.
    const RawExchange two = sendRawFromAnotherThread(path, "palette\nshow\n");
    // One `ok` for two lines: the `show` after the first line feed is neither answered nor acted
    // on.
    EXPECT_EQ(two.received, "ok\n");
    EXPECT_EQ(palette.size(), 1);
    EXPECT_EQ(shown.size(), 0);
    // The longest id that is allowed still passes.
    const QByteArray longest(instance_protocol::kMaxTransformIdLength, 'a');
    EXPECT_EQ(sendRawFromAnotherThread(path, "apply " + longest + "\n").received, "ok\n");
    // Guards the indexing below. The count of 1 also confirms that the id one byte longer, sent
    // earlier, raised no signal.
    ASSERT_EQ(apply.size(), 1);
    EXPECT_EQ(apply[0][0].toString(), QString::fromLatin1(longest));
}

TEST(SingleInstanceProtocol, RequestsAndAnswersSurviveTheRoundTrip) {
    for (const Request& request : {Request{Verb::show, {}}, Request{Verb::palette, {}},
                                   Request{Verb::apply, QStringLiteral("custom.preset.1734480000000000.2")}}) {
        const QByteArray line = instance_protocol::encodeRequest(request);
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(instance_protocol::decodeRequest(line), request);
    }
    const auto accepted = instance_protocol::decodeAnswer(instance_protocol::acceptedAnswer());
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->accepted);
    // A reason with line breaks stays one line and within the limit.
    const QString reason = QStringLiteral("first\nsecond\r") + QString(1000, u'\u00e9');
    // The reason has 13 characters up to the carriage return and then 1000 two-byte characters,
    // 2013 bytes in UTF-8. A cut at an arbitrary byte could split one of those pairs, which would
    // decode to the replacement character.
    const QByteArray refusedLine = instance_protocol::refusedAnswer(reason);
    EXPECT_LE(refusedLine.size(), instance_protocol::kMaxAnswerBytes);
    EXPECT_EQ(refusedLine.count('\n'), 1);
    const auto refused = instance_protocol::decodeAnswer(refusedLine);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->accepted);
    // Both line breaks turn into spaces, so `first\nsecond\r` comes back as `first second `, and
    // the reason cannot end the answer line early.
    EXPECT_TRUE(refused->reason.startsWith(QStringLiteral("first second ")));
    EXPECT_FALSE(refused->reason.contains(QChar::ReplacementCharacter)) << "cut between characters, not inside one";
    // An answer must match as a whole: `okay` merely begins like an acceptance, and `ok` without
    // its line feed may be an incomplete read.
    EXPECT_FALSE(instance_protocol::decodeAnswer("okay\n"));
    EXPECT_FALSE(instance_protocol::decodeAnswer("ok"));
}

TEST(SingleInstanceClient, NobodyListeningMeansNotRunning) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    EXPECT_EQ(askRunningInstance(path, Request{Verb::palette, {}}).outcome, InstanceReply::Outcome::notRunning);
    // A socket file whose process is gone.
    {
        // Listens and is destroyed at the end of the block; the same path must then report
        // notRunning instead of an error or a long wait for an answer.
        SingleInstance crashed(path);
        ASSERT_TRUE(crashed.listen());
    }
    EXPECT_EQ(askRunningInstance(path, Request{Verb::palette, {}}).outcome, InstanceReply::Outcome::notRunning);
}

#ifdef Q_OS_LINUX

// Serves as user id and group id alike. The expected messages below spell the number out, so they
// have to change together with it.
constexpr uid_t kNobody = 65534;

// Uses lstat(), so a symbolic link reports its own mode and not that of its target. A result of 0
// means that nothing is there, since an existing entry has file type bits set.
mode_t modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode;
}

// Even where the file modes would let another user in, the instance asks the
// kernel who connected and drops anyone else before reading a byte.
TEST(SingleInstancePeer, AnotherUsersConnectionIsDroppedUnread) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching a child process to the user nobody needs root";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.sock"));
    SingleInstance instance(path);
    ASSERT_TRUE(instance.listen());
    // Open the way on purpose: only the peer check stands in it now.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    // Connecting to a Unix socket needs write permission on it and search permission on its
    // folder; 0666 and 0711 grant both to the user nobody.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    QSignalSpy shown(&instance, &SingleInstance::showRequested);
    QSignalSpy palette(&instance, &SingleInstance::paletteRequested);
    QSignalSpy apply(&instance, &SingleInstance::applyRequested);
    QStringList warnings;
    // A message handler is a plain function pointer, so its lambda can capture nothing and reaches
    // the local list through this static pointer.
    static QStringList* s_warnings = nullptr;
    s_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { s_warnings->append(message); });

    // Everything the child needs is made before the fork: after it, only
    // system calls.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // Strictly less, so at least one zero byte from the value initialisation remains behind the
    // path as its terminator.
    ASSERT_LT(size_t(encoded.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // The exit code is the child's sole report to the parent; separate values keep a failed setup
    // from passing as a dropped connection.
    enum ChildExit { dropped = 0, cannotSwitch = 10, cannotConnect = 11, answered = 12, readFailed = 13 };

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit(), which skips exit handlers and the flushing of stdio
    // buffers inherited from the test process.
    if (child == 0) {
        // The order matters: changing groups needs root, which setuid() gives up. The final
        // getuid() confirms the switch.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::getuid() != kNobody)
            ::_exit(cannotSwitch);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The kernel completes the connection from the listen queue, so this can succeed before
        // the parent has accepted it.
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(cannotConnect);
        const char request[] = "palette\n";
        if (::write(fd, request, sizeof request - 1) < 0)
            ::_exit(dropped); // closed already
        char buffer[64];
        // Blocks until the parent acts. End of file and ECONNRESET both mean dropped; the reset
        // can occur when the peer closes with the request still unread.
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            ::_exit(answered);
        ::_exit(got == 0 || errno == ECONNRESET ? dropped : readFailed);
    }
    int status = 0;
    // Polls with WNOHANG so that the event loop runs in between. A blocking waitpid() would stall
    // the instance that the child is waiting for.
    const bool ended = QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 15000);
    // The handler goes before the pointer is cleared; the other way round, a message in between
    // would go through a null pointer.
    qInstallMessageHandler(previous);
    s_warnings = nullptr;
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), dropped);
    EXPECT_EQ(shown.size() + palette.size() + apply.size(), 0);
    EXPECT_TRUE(warnings.filter(QStringLiteral("connection dropped: a process of user 65534")).size() == 1)
        << warnings.join(u'\n').toStdString();

    // The user's own requests still pass.
    EXPECT_EQ(askFromAnotherThread(path, Request{Verb::palette, {}}).outcome, InstanceReply::Outcome::accepted);
    EXPECT_EQ(palette.size(), 1);
}

// A row of the table below: what lies at the folder's path beforehand, what the folder is wanted
// for, and how the lookup must end.
struct FolderCase {
    const char* name;
    // Prepares <base>/tandry-text-<uid> (absent when it does nothing).
    std::function<bool(const QString& folder)> prepare;
    instance_access::FolderUse use;
    // Empty: accepted; otherwise a part of the refusal.
    QString refusal;
    // Lets a run without root skip just this row and still test the others.
    bool needsRoot = false;
};

TEST(SingleInstanceFolder, WithoutARuntimeFolderOnlyAPrivateFolderOfOurOwnIsUsed) {
    const uid_t me = ::geteuid();
    // Returns a preparation step for a given mode. The chmod() after mkdir() sets the exact bits,
    // which the umask could otherwise reduce.
    const auto makeWithMode = [](mode_t mode) {
        return [mode](const QString& folder) {
            return QDir().mkdir(folder) && ::chmod(QFile::encodeName(folder).constData(), mode) == 0;
        };
    };
    const std::vector<FolderCase> cases = {
        {"absent, to listen: made 0700", [](const QString&) { return true; }, instance_access::FolderUse::listen, {}},
        {"absent, to connect: left alone",
         [](const QString&) { return true; },
         instance_access::FolderUse::connect,
         {}},
        {"ours and 0700", makeWithMode(0700), instance_access::FolderUse::listen, {}},
        {"ours but 0755", makeWithMode(0755), instance_access::FolderUse::listen, QStringLiteral("has mode 0755")},
        {"ours but 0750, to connect", makeWithMode(0750), instance_access::FolderUse::connect,
         QStringLiteral("has mode 0750")},
        {"ours but 1777", makeWithMode(01777), instance_access::FolderUse::listen, QStringLiteral("has mode 1777")},
        {"another user's, 0700",
         [](const QString& folder) {
             // The mode is the acceptable 0700, so the owner alone must cause the refusal.
             return QDir().mkdir(folder) && ::chmod(QFile::encodeName(folder).constData(), 0700) == 0 &&
                    ::chown(QFile::encodeName(folder).constData(), kNobody, kNobody) == 0;
         },
         instance_access::FolderUse::listen, QStringLiteral("belongs to user 65534"), true},
        {"a link to a folder of ours",
         [](const QString& folder) {
             // The target is a folder that would pass by itself, so the link is the sole reason
             // for refusing.
             const QString target = folder + QStringLiteral(".real");
             return QDir().mkdir(target) && ::chmod(QFile::encodeName(target).constData(), 0700) == 0 &&
                    QFile::link(target, folder);
         },
         instance_access::FolderUse::listen, QStringLiteral("is a symbolic link")},
        {"a dangling link", [](const QString& folder) { return QFile::link(folder + QStringLiteral(".gone"), folder); },
         instance_access::FolderUse::listen, QStringLiteral("is a symbolic link")},
        {"a plain file",
         [](const QString& folder) {
             QFile file(folder);
             return file.open(QIODevice::WriteOnly);
         },
         instance_access::FolderUse::connect, QStringLiteral("is not a folder")},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && me != 0) {
            std::printf("[  SKIPPED ] %s: making a folder of another user needs root\n", c.name);
            continue;
        }
        QTemporaryDir base;
        const QString folder = base.filePath(QStringLiteral("tandry-text-%1").arg(me));
        ASSERT_TRUE(c.prepare(folder));
        // Taken before the lookup: 0 marks an absent folder, and a refused one must still have
        // this mode afterwards.
        const mode_t before = modeOf(folder);
        // The empty first field means that there is no runtime folder, which sends the lookup to
        // the folder below `base`.
        const instance_access::SocketLocation location =
            instance_access::locateSocket({QString(), base.path(), unsigned(me)}, c.use);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(location.found()) << location.error.toStdString();
            EXPECT_EQ(location.path, folder + QStringLiteral("/tandry-text.sock"));
        } else {
            EXPECT_FALSE(location.found());
            EXPECT_TRUE(location.path.isEmpty());
            EXPECT_TRUE(location.error.contains(c.refusal)) << location.error.toStdString();
            EXPECT_TRUE(location.error.contains(folder)) << location.error.toStdString();
            EXPECT_EQ(modeOf(folder), before) << "a refused folder is left as it was";
        }
        if (!c.refusal.isEmpty())
            continue;
        // Connecting with no folder there still yields the path where a socket would be, but must
        // not create the folder.
        if (c.use == instance_access::FolderUse::connect && before == 0) {
            EXPECT_FALSE(QFileInfo::exists(folder)) << "looking for an instance creates nothing";
        } else {
            const mode_t mode = modeOf(folder);
            EXPECT_TRUE(S_ISDIR(mode));
            EXPECT_EQ(mode & 07777, 0700u);
        }
    }
}

TEST(SingleInstanceFolder, TheRuntimeFolderIsUsedWhenOnlyItsUserMayWriteThere) {
    const uid_t me = ::geteuid();
    QTemporaryDir runtime;
    QTemporaryDir base;
    const QString privateFolder = base.filePath(QStringLiteral("tandry-text-%1").arg(me));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    instance_access::SocketLocation location =
        instance_access::locateSocket({runtime.path(), base.path(), unsigned(me)}, instance_access::FolderUse::listen);
    EXPECT_EQ(location.path, runtime.filePath(QStringLiteral("tandry-text.sock")));
    EXPECT_FALSE(QFileInfo::exists(privateFolder));

    // A runtime folder others may write to, or that is missing, is passed over.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0777), 0);
    // Three unusable values: a folder with mode 0777, one that does not exist, and a relative
    // path. The first round creates the private folder; the other two find it there and must
    // accept it.
    for (const QString& folder : {runtime.path(), runtime.filePath(QStringLiteral("missing")), QStringLiteral("rel")}) {
        SCOPED_TRACE(folder.toStdString());
        location =
            instance_access::locateSocket({folder, base.path(), unsigned(me)}, instance_access::FolderUse::listen);
        EXPECT_EQ(location.path, privateFolder + QStringLiteral("/tandry-text.sock"));
    }
    EXPECT_EQ(modeOf(privateFolder) & 07777, 0700u);
}

#endif

} // namespace
