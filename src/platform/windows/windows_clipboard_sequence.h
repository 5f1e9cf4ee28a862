#pragma once

// Plain Win32 and the standard library only, so it is compile-checked with
// mingw-w64 on Linux.
#include "platform/clipboard_sequence.h"

// The clipboard sequence number Windows keeps (GetClipboardSequenceNumber): an
// unsigned 32-bit counter raised on every clipboard change. Windows answers 0
// when the number is not available to the caller, which reads as none.
class WindowsClipboardSequence final : public ClipboardSequence {
public:
    std::optional<std::uint32_t> current() override;
};
