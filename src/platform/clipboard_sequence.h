#pragma once

// Kept free of Qt so that the Windows backend, which includes it, can be
// compile-checked with a plain Win32 toolchain.
#include <cstdint>
#include <memory>
#include <optional>

// A number that changes whenever the system clipboard changes. A capture
// compares it before and after the synthetic copy: a change means the copy
// landed, even when the copied text equals what the clipboard held before.
class ClipboardSequence {
public:
    virtual ~ClipboardSequence() = default;

    // The current number; none when the system offers no such number (or it
    // is unavailable right now), in which case the capture compares texts.
    virtual std::optional<std::uint32_t> current() = 0;

    // The source of the running window system, or one that never has a number.
    static std::unique_ptr<ClipboardSequence> forPlatform();
};

// Never has a number.
class NoClipboardSequence final : public ClipboardSequence {
public:
    std::optional<std::uint32_t> current() override { return std::nullopt; }
};
