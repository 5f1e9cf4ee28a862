#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where a streamed transform writes its UTF-8 output.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// A local transform that works through its input in blocks instead of
// holding it whole: the command line runs these from standard input to
// standard output in fixed-size blocks. Free of Qt: the small launcher runs
// the byte-level ones without loading the toolkit. For every input the bytes written
// equal the UTF-8 of what the transform's own function returns.
class StreamTransform {
public:
    virtual ~StreamTransform() = default;

    // The next piece of the input: whole UTF-8 characters, in order, cut
    // anywhere between characters.
    virtual void feed(std::string_view text, ByteSink& out) = 0;

    // The input has ended. Answers the bracketed error text (UTF-8) when the
    // input cannot be transformed; a transform that can fail (the decoders, Add
    // Line Numbers past the output limit) writes nothing before it knows.
    virtual std::optional<std::string> finish(ByteSink& out) = 0;
};
