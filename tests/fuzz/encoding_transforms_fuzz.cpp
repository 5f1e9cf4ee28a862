// Fuzz target: every encoding transform on arbitrary text, and each decoder
// undoing its encoder.
#include "local_family_check.h"
#include "transforms/families/encoding_transforms.h"

namespace {

bool hasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate())
            continue;
        if (!text[i].isHighSurrogate() || i + 1 == text.size() || !text[i + 1].isLowSurrogate())
            return true;
        ++i;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace encoding_transform;
    const QString text = fuzzText(data, size);
    checkLocalFamily(encodingTransforms(), text);
    FUZZ_CHECK(htmlDecode(htmlEncode(text)) == text);
    FUZZ_CHECK(jsonStringUnescape(jsonStringEscape(text)) == LocalResult::success(text));
    FUZZ_CHECK(unicodeUnescape(unicodeEscape(text)) == LocalResult::success(text) ||
               text.contains(QStringLiteral("\\u"))); // text that already holds escapes is decoded too
    if (!hasLoneSurrogate(text)) {                    // UTF-8 cannot carry a lone surrogate
        FUZZ_CHECK(base64Decode(base64Encode(text)) == LocalResult::success(text));
        FUZZ_CHECK(urlDecode(urlEncode(text)) == LocalResult::success(text));
    }
    return 0;
}
