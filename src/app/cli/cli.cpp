#include "app/cli/cli.h"

#include "app/cli/standard_io.h"
#include "app/cli/stream_runner.h"
#include "app/cli/user_command_cli.h"
#include "app/desktop/single_instance_access.h"
#include "app/desktop/single_instance_client.h"
#include "app/desktop/single_instance_protocol.h"

#include "core/models/transform_category.h"
#include "platform/child_process_group.h"
#include "platform/heap_tuning.h"
#include "platform/standard_streams.h"
#include "state/all_transforms_notifier.h"
#include "state/app_state.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/persisted_id_set_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "transforms/streaming/stream_catalogue.h"
#include "transforms/streaming/utf8_chunker.h"
#include "transforms/streaming/utf8_text.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Address space set aside for the read/decode/transform/encode buffers of one
// run; only the pages actually used are ever backed by memory.
constexpr std::size_t kLargeInputReserve = std::size_t(512) << 20;

const char* const kUsage = "Usage:\n"
                           "  tandry-text                       start the tray application\n"
                           "  tandry-text --autostart           start hidden in the tray (used at login)\n"
                           "  tandry-text transform ID [--arg TEXT]\n"
                           "                                    run one transform on standard input\n"
                           "  tandry-text list                  list every transform\n"
                           "  tandry-text command add NAME [--description TEXT] [--timeout SECONDS]\n"
                           "                      [--folder DIR] [--shell] -- PROGRAM [ARG...]\n"
                           "                                    add a program of your own as a transform\n"
                           "  tandry-text command list          list your commands\n"
                           "  tandry-text command remove ID     remove one of your commands\n"
                           "  tandry-text palette               ask the running tray application to capture the\n"
                           "                                    selection and open the palette (its hotkey)\n"
                           "  tandry-text apply ID              ask the running tray application to run transform\n"
                           "                                    ID on the selection (its transform hotkey)\n"
                           "  tandry-text --help | --version\n";

// The reason of the last failed C library call, for messages.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

void writeErr(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Writes bytes to standard output; on failure says why on standard error and
// answers false (a full disk or a closed descriptor must not pass as success).
bool writeBytes(const StandardStreams& streams, const char* data, qsizetype size) {
    if (streams.outputClosed) {
        writeErr(QStringLiteral("Cannot write to standard output: it is closed\n"));
        return false;
    }
    errno = 0;
    const size_t written = std::fwrite(data, 1, size_t(size), stdout);
    if (written != size_t(size) || std::fflush(stdout) != 0) {
        writeErr(QStringLiteral("Cannot write to standard output: ") + systemError() + u'\n');
        return false;
    }
    return true;
}

// UTF-8 of `text`, with U+FFFD (the standard replacement character) for a
// surrogate that has no partner; Qt's own encoder writes "?" there.
void appendUtf8(QByteArray& out, QStringView text) {
    const qsizetype n = text.size();
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
            out.append(char(0xF0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
            continue;
        }
        if (QChar::isSurrogate(c))
            c = 0xFFFD;
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

bool hasLoneSurrogate(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate())
            continue;
        if (!c.isHighSurrogate() || i + 1 == n || !text[i + 1].isLowSurrogate())
            return true;
        ++i;
    }
    return false;
}

// Writes text as UTF-8 in blocks, so a large result never exists a second
// time as one big byte array.
bool writeOut(const StandardStreams& streams, QStringView text) {
    constexpr qsizetype kBlock = qsizetype(1) << 20;
    QByteArray bytes;
    bytes.reserve(std::min(text.size(), kBlock) * 3);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(text.size(), at + kBlock);
        if (end < text.size() && text.at(end - 1).isHighSurrogate())
            ++end; // keep a pair in one block
        const QStringView block = text.mid(at, end - at);
        if (hasLoneSurrogate(block)) {
            bytes.clear();
            appendUtf8(bytes, block);
        } else {
            bytes = block.toUtf8(); // the common case, on Qt's fast path
        }
        if (!writeBytes(streams, bytes.constData(), bytes.size()))
            return false;
        at = end;
    }
    return true;
}

bool writeOut(const StandardStreams& streams, const char* text) {
    return writeBytes(streams, text, qsizetype(std::strlen(text)));
}

int usageError(const QString& message = QString()) {
    if (!message.isEmpty())
        writeErr(message + u'\n');
    writeErr(QString::fromUtf8(kUsage));
    return kExitUsage;
}

// All of standard input as text, or nothing with the reason on standard
// error. The text is decoded block by block as it is read, so the raw bytes
// never exist beside it; from a file its size is known and the text is
// allocated once.
std::optional<QString> readInputText(const StandardStreams& streams) {
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    QString text;
    if (struct stat status; fstat(0, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        text.reserve(qsizetype(status.st_size)); // never fewer code units than bytes
    Utf8Chunker chunker;
    for (;;) {
        const long got = standard_io::readBlock(streams, block.get(), kBlock);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        const bool valid =
            chunker.feed(std::string_view(block.get(), std::size_t(got)), [&text](std::string_view piece) {
                if (text.capacity() < text.size() + qsizetype(piece.size()))
                    text.reserve(std::max(text.size() * 2, text.size() + qsizetype(piece.size())));
                utf8_text::appendDecoded(text, piece);
            });
        if (!valid) {
            writeErr(QStringLiteral("Input is not valid UTF-8\n"));
            return std::nullopt;
        }
    }
    if (!chunker.endsCleanly()) {
        writeErr(QStringLiteral("Input is not valid UTF-8\n"));
        return std::nullopt;
    }
    return text;
}

// Streams the output of a run that takes its time (an AI transform, a user
// command) to stdout as it grows; an AI run's usage event is stored before
// the run reports success.
int runAsyncTransform(const StandardStreams& streams, AppState& state, const TransformDefinition& transform,
                      const QString& input, const std::optional<QString>& argument) {
    std::unique_ptr<TransformRun> run = state.transformExecutor().execute(transform, input, argument);
    qsizetype written = 0;
    bool writeFailed = false;
    int exitCode = kExitFailure;
    QEventLoop loop;
    // Every event is the whole output so far; print only what is new. A high
    // surrogate at the end waits for its partner so UTF-8 is never broken,
    // and a closing line break waits for the end of the run, which may drop
    // it (a user command's result).
    auto flush = [&streams, &written, &writeFailed](const QString& whole, bool final) {
        qsizetype end = whole.size();
        if (!final && end > written && whole.at(end - 1).isHighSurrogate())
            --end;
        if (!final && end > written && whole.at(end - 1) == u'\n') {
            --end;
            if (end > written && whole.at(end - 1) == u'\r')
                --end;
        }
        if (end > written && !writeFailed) {
            writeFailed = !writeOut(streams, QStringView(whole).mid(written, end - written));
            written = end;
        }
    };
    QObject::connect(run.get(), &TransformRun::output, [&](const QString& whole) {
        flush(whole, false);
        if (writeFailed) {
            // Nobody can receive the rest: stop the request instead of paying for it.
            run->cancel();
            loop.quit();
        }
    });
    QObject::connect(run.get(), &TransformRun::finished, [&] {
        flush(run->outputSoFar(), true);
        exitCode = writeFailed ? kExitFailure : 0;
        loop.quit();
    });
    QObject::connect(run.get(), &TransformRun::failed, [&](const TransformError& error) {
        writeErr(error.text() + u'\n');
        exitCode = kExitFailure;
        loop.quit();
    });
    run->start();
    if (run->isRunning() && !writeFailed)
        loop.exec();
    return writeFailed ? kExitFailure : exitCode;
}

// A field of a `list` line with the characters that would break the line
// format escaped: backslash, tab, line feed and carriage return.
QString listField(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

int runList(const StandardStreams& streams, AppState& state) {
    QString out;
    for (const TransformDefinition& transform : state.allTransforms().value()) {
        out += listField(transform.id) + u'\t' + listField(transform.name) + u'\t' +
               listField(transformCategoryLabel(transform.category)) + u'\t' +
               (transform.isAi          ? QStringLiteral("ai")
                : transform.isCommand() ? QStringLiteral("command")
                                        : QStringLiteral("local")) +
               u'\n';
    }
    return writeOut(streams, out) ? 0 : kExitFailure;
}

// A transform held in memory: standard input read whole, the result written
// whole. Input or output larger than the process can hold is a failure like
// any other, never an abort.
int runHeldTransform(const StandardStreams& streams, AppState& state, const TransformDefinition& transform,
                     const std::optional<QString>& argument) {
    try {
        reserveHeapForLargeBuffers(kLargeInputReserve);
        std::optional<QString> input = readInputText(streams);
        if (!input)
            return kExitFailure;
        // Ctrl+C ends the user's program with this process.
        if (transform.isCommand())
            child_process_group::endGroupsOnTerminationSignals();
        if (transform.runsAsynchronously())
            return runAsyncTransform(streams, state, transform, *input, argument);
        LocalResult result = TransformExecutor::applyLocal(transform, *input);
        input.reset();
        if (result.failed) {
            writeErr(result.text + u'\n');
            return kExitFailure;
        }
        return writeOut(streams, result.text) ? 0 : kExitFailure;
    } catch (const std::bad_alloc&) {
        writeErr(QStringLiteral("Input too large\n"));
        return kExitFailure;
    }
}

// The commands only read the settings: they never write the preference file,
// not even the first-start defaults (the tray application does that).
AppState::Options readOnlyState() {
    AppState::Options options;
    options.readOnlyPreferences = true;
    return options;
}

int runTransform(const StandardStreams& streams, const QStringList& args) {
    // args: ID [--arg TEXT]
    QString id;
    std::optional<QString> argument;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--arg") {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("--arg needs a value"));
            argument = args[++i];
        } else if (arg.startsWith(u"--arg=")) {
            argument = arg.mid(6);
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            return usageError(QStringLiteral("Unknown option: ") + arg);
        } else if (id.isEmpty()) {
            id = arg;
        } else {
            return usageError(QStringLiteral("Unexpected argument: ") + arg);
        }
    }
    if (id.isEmpty())
        return usageError(QStringLiteral("Missing transform ID"));

    // Built-in ids are never taken by a preset (a clash is renamed), so a
    // streamed transform needs neither the preference file nor the catalogue.
    if (const std::unique_ptr<StreamTransform> stream = makeStreamTransform(id)) {
        if (argument)
            return usageError(QStringLiteral("Transform %1 takes no --arg").arg(id));
        try {
            return runStreamingTransform(streams, *stream);
        } catch (const std::bad_alloc&) {
            writeErr(QStringLiteral("Input too large\n"));
            return kExitFailure;
        }
    }

    AppState state(readOnlyState());
    const std::optional<TransformDefinition> transform = findTransform(state.allTransforms().value(), id);
    if (!transform) {
        writeErr(QStringLiteral("Unknown transform: ") + id + u'\n');
        return kExitUsage;
    }

    // The argument is checked before any input is read: a usage error must
    // not wait for a pipe.
    if (transform->requiresArgument && (!argument || argument->trimmed().isEmpty())) {
        return usageError(QStringLiteral("Transform %1 needs --arg TEXT (%2)")
                              .arg(transform->id, transform->argumentLabel.value_or(QStringLiteral("text"))));
    }
    if (!transform->requiresArgument && argument)
        return usageError(QStringLiteral("Transform %1 takes no --arg").arg(transform->id));
    return runHeldTransform(streams, state, *transform, argument);
}

// `palette` and `apply ID`: the request goes to the running tray application
// over its socket, nothing else is opened, and the command ends with the
// instance's answer, before the capture it starts has run.
int askInstance(const instance_protocol::Request& request) {
    const instance_access::SocketLocation location = instance_access::locateSocket(
        instance_access::FolderInputs::fromProcess(), instance_access::FolderUse::connect);
    if (!location.found()) {
        writeErr(QStringLiteral("Cannot reach Tandry Text: ") + location.error + u'\n');
        return kExitFailure;
    }
    const InstanceReply reply = askRunningInstance(location.path, request);
    switch (reply.outcome) {
    case InstanceReply::Outcome::accepted:
        return 0;
    case InstanceReply::Outcome::refused:
        writeErr(reply.detail + u'\n');
        return kExitFailure;
    case InstanceReply::Outcome::notRunning:
        writeErr(QStringLiteral("Tandry Text is not running; start it first (tandry-text) and try again\n"));
        return kExitFailure;
    case InstanceReply::Outcome::noAnswer:
        writeErr(QStringLiteral("Tandry Text did not answer: ") + reply.detail + u'\n');
        return kExitFailure;
    }
    return kExitFailure;
}

int runApply(const QStringList& args) {
    if (args.isEmpty())
        return usageError(QStringLiteral("Missing transform ID"));
    const QString& id = args.first();
    if (id.startsWith(u'-') && id.size() > 1)
        return usageError(QStringLiteral("Unknown option: ") + id);
    if (args.size() > 1)
        return usageError(QStringLiteral("Unexpected argument: ") + args[1]);
    if (!instance_protocol::isTransformId(id))
        return usageError(QStringLiteral("Not a transform ID: ") + id);
    return askInstance(instance_protocol::Request{instance_protocol::Verb::apply, id});
}

} // namespace

bool isCliInvocation(int argc, char** argv) {
    if (argc < 2)
        return false;
    const QByteArray first(argv[1]);
    return first != "--autostart";
}

int runCli(int argc, char** argv) {
    // Before anything opens a file: a closed standard descriptor must not be
    // handed to the preference file or the database.
    const StandardStreams streams = secureStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tandry-text"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TANDRY_VERSION));

    // Diagnostics stay quiet on the command line unless asked for with
    // QT_LOGGING_RULES: stderr carries only the messages meant for the user.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("tandry.*.debug=false\ntandry.*.info=false"));

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        return writeOut(streams, kUsage) ? 0 : kExitFailure;
    }
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h")
        return writeOut(streams, kUsage) ? 0 : kExitFailure;
    if (command == u"--version")
        return writeOut(streams, "tandry-text " TANDRY_VERSION "\n") ? 0 : kExitFailure;
    if (command == u"list") {
        if (!args.isEmpty())
            return usageError(QStringLiteral("list takes no arguments"));
        AppState state(readOnlyState());
        return runList(streams, state);
    }
    if (command == u"transform")
        return runTransform(streams, args);
    if (command == u"command")
        return runUserCommandCli(streams, args, [](const QString& message) { return usageError(message); });
    if (command == u"palette") {
        if (!args.isEmpty())
            return usageError(QStringLiteral("palette takes no arguments"));
        return askInstance(instance_protocol::Request{instance_protocol::Verb::palette, {}});
    }
    if (command == u"apply")
        return runApply(args);
    return usageError(QStringLiteral("Unknown command: ") + command);
}
