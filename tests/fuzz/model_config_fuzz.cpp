// Fuzz target: the stored AI configuration ("ai_model_config"), both its
// current and its older single-provider form.
#include "ai/model_config.h"
#include "stored_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    checkStoredJson(bytes);
    const Result<ModelConfig> config = ModelConfig::parseText(QString::fromUtf8(bytes));
    if (config) {
        const Result<ModelConfig> again = ModelConfig::parseText(config.value().toJsonText());
        FUZZ_CHECK(again.isOk());
        FUZZ_CHECK(again.value() == config.value());
        config.value().toString();
    }
    return 0;
}
