// Throughput of every local transform at 1 KB, 100 KB and 10 MB, and of search.
// Run a release build: build-release/bench/transforms_bench
#include "transforms/transform_registry.h"
#include "transforms/transform_search.h"

#include <QCoreApplication>
#include <QHash>
#include <benchmark/benchmark.h>

namespace {

// Built at the first call, which comes from the registration in main, and then kept for the whole
// run; no benchmark pays for building it.
const QList<TransformDefinition>& catalogue() {
    static const QList<TransformDefinition> all = TransformRegistry().all();
    return all;
}

// The result of the lookup is used unchecked, so `id` must be in the catalogue.
QString applyById(const QString& id, const QString& text) {
    return findTransform(catalogue(), id)->apply(text).text;
}

// Mixed prose with punctuation, identifiers, markup, accents and an emoji,
// wrapped in lines of varying length.
QString prose(qsizetype bytes) {
    static const QString unit = QString::fromUtf8(
        "The quick brown fox jumps over the lazy dog. getUserProfile and XMLParser, snake_case too!\n"
        "  Crème brûlée — naïve café; <b>bold</b> & \"quoted\" 'text' https://example.com/x?y=1 ann@example.com\n"
        "# Heading with **bold**, _it_ and `code` [link](http://a.b) \xF0\x9F\x98\x80\n\n"
        "\t42) numbered line with   extra   spaces\r\n");
    QString text;
    text.reserve(bytes + unit.size());
    // Estimates UTF-8 bytes as 1.1 per UTF-16 unit: for 1024 bytes it stops at 931 units or more.
    // Whole units are appended, so no character is cut in half.
    while (text.size() * 1.1 < bytes)
        text += unit;
    return text;
}

QString jsonArray(qsizetype bytes) {
    QString text = QStringLiteral("[");
    int i = 0;
    while (text.size() < bytes) {
        // The comma goes before each item but the first, so the array stays valid wherever the
        // loop stops.
        if (i)
            text += u',';
        text += QStringLiteral("{\"id\":%1,\"name\":\"item %1\",\"price\":%1.25,\"tags\":[\"a\",\"b\"],\"ok\":true,"
                               "\"note\":null}")
                    .arg(i++);
    }
    return text + u']';
}

QString csvTable(qsizetype bytes) {
    QString text = QStringLiteral("id,name,city,note\n");
    int i = 0;
    // The last field is quoted and holds a comma, so a parser cannot simply split at commas.
    while (text.size() < bytes)
        text += QStringLiteral("%1,Person %1,Oslo,\"quoted, with comma\"\n").arg(i++);
    return text;
}

// Each transform gets input of the kind it is meant for, so decoders decode
// instead of bailing out early with an error text.
QString inputFor(const QString& id, qsizetype bytes) {
    // Maps a decoder to the encoder that produces its input.
    static const QHash<QString, QString> encoderOf = {
        {"encoding.base64_decode", "encoding.base64_encode"},     {"encoding.url_decode", "encoding.url_encode"},
        {"encoding.html_decode", "encoding.html_encode"},         {"encoding.json_unescape", "encoding.json_escape"},
        {"encoding.unicode_unescape", "encoding.unicode_escape"},
    };
    // Base64 turns 3 bytes into 4, so three quarters of the prose encodes to about the wanted
    // size. Other encoders grow text differently, so their input size is approximate.
    if (encoderOf.contains(id))
        return applyById(encoderOf.value(id), prose(bytes * 3 / 4));
    if (id == u"dev.json_format" || id == u"dev.json_minify" || id == u"dev.json_to_csv")
        return jsonArray(bytes);
    if (id == u"dev.csv_to_json")
        return csvTable(bytes);
    // The input is this short text at all three sizes.
    if (id == u"dev.lorem_ipsum")
        return QStringLiteral("50");
    return prose(bytes);
}

void registerTransformBenchmarks() {
    for (const TransformDefinition& transform : catalogue()) {
        if (transform.isAi)
            continue;
        // Copied into the lambda by value, because the benchmark runs long after this loop has
        // ended.
        const QString id = transform.id;
        benchmark::RegisterBenchmark(("transform/" + id.toStdString()).c_str(),
                                     [id](benchmark::State& state) {
                                         // Input and lookup are prepared outside the timed loop.
                                         const QString input = inputFor(id, state.range(0));
                                         const auto apply = findTransform(catalogue(), id)->apply;
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(apply(input));
                                         // Counts the actual input, not the requested size, at two
                                         // bytes per UTF-16 unit.
                                         state.SetBytesProcessed(state.iterations() * input.size() * 2);
                                     })
            ->Arg(1 << 10)
            ->Arg(100 << 10)
            ->Arg(10 << 20)
            ->Unit(benchmark::kMillisecond);
    }
}

// Rotates through eight queries, so the time is an average over short, longer and unlikely ones.
void BM_SearchTransforms(benchmark::State& state) {
    const QStringList queries = {"u", "upper", "json", "tr", "md", "zzz", "trans", "e"};
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(searchTransforms(catalogue(), queries[i++ % queries.size()]));
}
BENCHMARK(BM_SearchTransforms)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must precede the run: the search benchmark registers itself during static initialization,
    // but the transforms are known only once the catalogue is built.
    registerTransformBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
