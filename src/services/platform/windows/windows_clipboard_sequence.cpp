/*
 * Reads the clipboard's change counter from Windows and supplies that reader as the platform's
 * ClipboardSequence.
 */
#include "services/platform/windows/windows_clipboard_sequence.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

std::optional<std::uint32_t> WindowsClipboardSequence::current() {
    const DWORD number = GetClipboardSequenceNumber();
    // Windows answers zero when the process lacks clipboard access, so zero is no usable number.
    if (number == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

std::unique_ptr<ClipboardSequence> ClipboardSequence::forPlatform() {
    return std::make_unique<WindowsClipboardSequence>();
}
