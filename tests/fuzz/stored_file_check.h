#pragma once

#include "core/utils/stored_json.h"
#include "fuzz_input.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

// Stored files are bytes on disk: the readers get them as the program reads them.
inline QByteArray fuzzBytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// What every stored-JSON read must keep: whatever it accepted, nlohmann can
// copy and write (both recursive) and reading that text again gives the same value.
inline void checkStoredJson(const QByteArray& bytes) {
    const stored_json::Parsed parsed = stored_json::parse(bytes);
    if (!parsed.ok())
        return;
    const stored_json::Json copy = parsed.value;
    const std::string text = copy.dump(-1, ' ', false, stored_json::Json::error_handler_t::replace);
    const stored_json::Parsed again = stored_json::parse(std::string_view(text));
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.value.dump(-1, ' ', false, stored_json::Json::error_handler_t::replace) == text);
}
