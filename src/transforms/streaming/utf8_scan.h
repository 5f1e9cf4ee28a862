#pragma once

#include <cstddef>
#include <string_view>

// Strict UTF-8 as the command line reads and writes it: no overlong forms, no
// encoded surrogates, nothing above U+10FFFF. A byte-order mark is an
// ordinary character here, kept wherever it stands. Free of Qt: the small
// launcher streams with it too.
namespace utf8_text {

// How far a run of bytes holds whole, valid characters.
struct Scan {
    std::size_t complete = 0; // leading bytes that are whole, valid characters
    bool invalid = false;     // true: the bytes after `complete` can never be valid;
                              // false: they are the start of a character cut off at the end
};
Scan scan(std::string_view bytes);

// True when all of `bytes` is valid UTF-8 ending on a whole character.
inline bool isValid(std::string_view bytes) {
    const Scan result = scan(bytes);
    return !result.invalid && result.complete == bytes.size();
}

// UTF-16 code units of valid UTF-8 (what QString::size() of its text would be).
std::size_t utf16Length(std::string_view validUtf8);

} // namespace utf8_text
