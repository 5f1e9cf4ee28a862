// Fuzz target: the pricing cache (model_pricing_cache.json) and the feed it
// is trimmed from.
#include "ai/pricing/pricing_catalog.h"
#include "stored_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    checkStoredJson(bytes);
    const QString text = QString::fromUtf8(bytes);
    PricingCatalog::parseEnvelope(text);
    const Result<QString> trimmed = trimPricingFeedJson(text);
    if (trimmed) // the trimmed feed is always JSON again
        FUZZ_CHECK(stored_json::parse(trimmed.value()).ok());
    return 0;
}
