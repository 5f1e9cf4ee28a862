// Perf log of the model picker, offscreen (no display needed): 500 listed
// models, each keystroke in the search field until the list is repainted.
// Prints figures; asserts nothing.
//
//   QT_QPA_PLATFORM=offscreen ./build-release/bench/model_picker_bench

#include "bench_support.h"

#include "ai/chat_stream.h"
#include "ai/clients/chat_client.h"
#include "ai/model_discovery_service.h"
#include "ai/pricing/pricing_catalog.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "ui/preferences/ai/model_picker_controller.h"
#include "ui/preferences/ai/model_picker_dialog.h"
#include "ui/theme/theme_manager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using bench::ms;
using bench::percentile;

namespace {

// A provider that lists `count` chat models, every other one with a price.
class ListingClient final : public ChatClient {
public:
    explicit ListingClient(int count) : m_count(count) {}
    // Nothing in this bench starts a chat, so there is no stream to hand out.
    std::unique_ptr<ChatStream> streamChat(const ChatRequest&) override { return nullptr; }
    // Has no co_await, so it builds the list without waiting on a network, and listing time is not
    // a factor in the figures.
    QCoro::Task<Result<QList<ListedModel>>> listModels() override {
        QList<ListedModel> models;
        for (int i = 0; i < m_count; ++i) {
            ListedModel model;
            // The index makes the id unique while the vendor repeats after 17: model 20 becomes
            // "vendor-3/model-20-instruct".
            model.id = QStringLiteral("vendor-%1/model-%2-instruct").arg(i % 17).arg(i);
            model.kinds = {ModelKind::chat};
            model.displayName = QStringLiteral("Vendor %1: Model %2 Instruct").arg(i % 17).arg(i);
            if (i % 2 == 0)
                model.extra = {{"pricing", {{"prompt", "0.000001"}, {"completion", "0.000002"}}}};
            models.append(model);
        }
        co_return Result<QList<ListedModel>>::success(models);
    }
    QUrl baseUrl() const override { return QUrl(QStringLiteral("http://127.0.0.1:1/v1")); }
    bool hasApiKey() const override { return false; }

private:
    int m_count;
};

} // namespace

int main(int argc, char** argv) {
    // Must come before the application object, because Qt picks its platform plugin while that is
    // constructed.
    bench::useOffscreenUnlessChosen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::unique_ptr<AppState> state = bench::makeAppState(dir.path());
    const std::unique_ptr<ThemeManager> theme = bench::makeLightTheme(*state);
    PricingCatalog pricing;
    // Ignores the provider and both optional strings, so whatever the request below holds, the
    // client made here lists the same 500 models.
    ModelDiscoveryService discovery([](AiProvider, const std::optional<QString>&, const std::optional<QString>&) {
        return std::make_unique<ListingClient>(500);
    });

    ModelPickerRequest request;
    request.provider = AiProvider::openrouter;
    request.apiKey = QStringLiteral("unused");
    // This id is in the listing: i = 3 gives vendor 3 and model 3.
    request.currentModel = QStringLiteral("vendor-3/model-3-instruct");
    ModelPickerController controller(discovery, pricing, request);
    ModelPickerDialog dialog(controller);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        std::printf("the picker was not exposed; figures include no painting\n");
    controller.start();
    // Runs the event loop until loading ends, for at most 10 s. Typing earlier would time repaints
    // of an unfinished list.
    if (!QTest::qWaitFor([&] { return !controller.isLoading(); }, 10000))
        std::printf("the listing did not finish\n");
    std::printf("listed %lld models\n", static_cast<long long>(controller.models().size()));

    QLineEdit* search = dialog.searchField();
    QWidget* viewport = dialog.list()->viewport();
    // The words differ in how much they match: "instruct" is in each listed id, "model-49" in
    // eleven of them (49 and 490 to 499), and "my-custom-id" in none.
    const QStringList words = {QStringLiteral("vendor 12"), QStringLiteral("model-49"), QStringLiteral("instruct"),
                               QStringLiteral("my-custom-id")};
    // 37 characters over 25 rounds make 925 samples. No callback is passed, so clearing the field
    // is the only step between words.
    const std::vector<qint64> samples = bench::timeKeystrokes(search, viewport, words, 25);
    std::printf("model picker, 500 models: keystroke -> list repainted over %zu keystrokes: p50 %.2f ms, p95 %.2f ms, "
                "max %.2f ms\n",
                samples.size(), percentile(samples, 0.5), percentile(samples, 0.95),
                ms(*std::max_element(samples.begin(), samples.end())));

    std::vector<qint64> filterOnly;
    QElapsedTimer timer;
    // Calls the controller directly, 600 times in all. Neighbouring queries differ, so a call does
    // not repeat the query before it, and the event loop does not run in between, so repaints
    // queued for it stay out of the samples.
    for (int round = 0; round < 200; ++round) {
        for (const QString& query : {QStringLiteral("v"), QStringLiteral("vendor 1"), QStringLiteral("model-4")}) {
            timer.start();
            controller.setQuery(query);
            filterOnly.push_back(timer.nsecsElapsed());
        }
    }
    std::printf("model picker, 500 models: filter + rows (no painting): p50 %.3f ms, p95 %.3f ms\n",
                percentile(filterOnly, 0.5), percentile(filterOnly, 0.95));
    return 0;
}
