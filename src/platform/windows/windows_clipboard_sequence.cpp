/*
 * Reads the clipboard change counter from Windows afresh on each call and turns 0 into nullopt, so
 * that it cannot pass for a real number.
 */
#include "platform/windows/windows_clipboard_sequence.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

std::optional<std::uint32_t> WindowsClipboardSequence::current() {
    const DWORD number = GetClipboardSequenceNumber();
    if (number == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

std::unique_ptr<ClipboardSequence> ClipboardSequence::forPlatform() {
    return std::make_unique<WindowsClipboardSequence>();
}
