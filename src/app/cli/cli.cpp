#include "app/cli/cli.h"

#include "core/models/transform_category.h"
#include "state/app_state.h"
#include "state/all_transforms_notifier.h"
#include "platform/heap_tuning.h"
#include "transforms/transform_executor.h"
#include "transforms/transform_registry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstdio>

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
                           "  tandry-text --help | --version\n";

void writeOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeErr(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int usageError(const QString& message = QString()) {
    if (!message.isEmpty())
        writeErr(message + u'\n');
    writeErr(QString::fromUtf8(kUsage));
    return kExitUsage;
}

QByteArray readAllStdin() {
    // Unbuffered reads of large blocks straight into one growing buffer.
    QFile in;
    if (!in.open(fileno(stdin), QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QByteArray bytes;
    constexpr qint64 kBlock = qint64(1) << 20;
    if (const qint64 size = in.size(); size > 0)
        bytes.reserve(size + 1);
    qint64 used = 0;
    for (;;) {
        if (bytes.size() < used + kBlock)
            bytes.resize(std::max<qint64>(used + kBlock, bytes.capacity()));
        const qint64 got = in.read(bytes.data() + used, bytes.size() - used);
        if (got <= 0)
            break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

std::optional<QString> decodeStrictUtf8(const QByteArray& bytes) {
    // Keep a leading byte-order mark: it is part of the text the user piped in.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Streams an AI transform's output to stdout as it grows; the usage event is
// stored before the run reports success.
int runAiTransform(AppState& state, const TransformDefinition& transform, const QString& input,
                   const std::optional<QString>& argument) {
    std::unique_ptr<TransformRun> run = state.transformExecutor().execute(transform, input, argument);
    qsizetype written = 0;
    int exitCode = kExitFailure;
    QEventLoop loop;
    // Every event is the whole output so far; print only what is new. A high
    // surrogate at the end waits for its partner so UTF-8 is never broken.
    auto flush = [&written](const QString& whole, bool final) {
        qsizetype end = whole.size();
        if (!final && end > written && whole.at(end - 1).isHighSurrogate())
            --end;
        if (end > written) {
            writeOut(QStringView(whole).mid(written, end - written).toUtf8());
            written = end;
        }
    };
    QObject::connect(run.get(), &TransformRun::output, [&flush](const QString& whole) { flush(whole, false); });
    QObject::connect(run.get(), &TransformRun::finished, [&] {
        flush(run->outputSoFar(), true);
        exitCode = 0;
        loop.quit();
    });
    QObject::connect(run.get(), &TransformRun::failed, [&](const TransformError& error) {
        writeErr(error.text() + u'\n');
        exitCode = kExitFailure;
        loop.quit();
    });
    run->start();
    if (run->isRunning())
        loop.exec();
    return exitCode;
}

int runList(AppState& state) {
    QString out;
    for (const TransformDefinition& transform : state.allTransforms().value()) {
        out += transform.id + u'\t' + transform.name + u'\t' + transformCategoryLabel(transform.category) + u'\t' +
               (transform.isAi ? QStringLiteral("ai") : QStringLiteral("local")) + u'\n';
    }
    writeOut(out.toUtf8());
    return 0;
}

int runTransform(AppState& state, const QStringList& args) {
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

    const std::optional<TransformDefinition> transform = findTransform(state.allTransforms().value(), id);
    if (!transform) {
        writeErr(QStringLiteral("Unknown transform: ") + id + u'\n');
        return kExitUsage;
    }

    reserveHeapForLargeBuffers(kLargeInputReserve);
    std::optional<QString> input;
    {
        const QByteArray bytes = readAllStdin();
        input = decodeStrictUtf8(bytes);
    } // the raw bytes are freed here so later stages can reuse the memory
    if (!input) {
        writeErr(QStringLiteral("Input is not valid UTF-8\n"));
        return kExitFailure;
    }

    if (transform->isAi)
        return runAiTransform(state, *transform, *input, argument);
    QString output = transform->apply(*input);
    input.reset();
    writeOut(output.toUtf8());
    return 0;
}

} // namespace

bool isCliInvocation(int argc, char** argv) {
    if (argc < 2)
        return false;
    const QByteArray first(argv[1]);
    return first != "--autostart";
}

int runCli(int argc, char** argv) {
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
        writeOut(QByteArray(kUsage));
        return 0;
    }
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h") {
        writeOut(QByteArray(kUsage));
        return 0;
    }
    if (command == u"--version") {
        writeOut(QByteArray("tandry-text " TANDRY_VERSION "\n"));
        return 0;
    }
    if (command == u"list") {
        if (!args.isEmpty())
            return usageError(QStringLiteral("list takes no arguments"));
        AppState state;
        return runList(state);
    }
    if (command == u"transform") {
        AppState state;
        return runTransform(state, args);
    }
    return usageError(QStringLiteral("Unknown command: ") + command);
}
