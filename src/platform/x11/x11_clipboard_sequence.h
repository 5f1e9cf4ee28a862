#pragma once

#include "platform/clipboard_sequence.h"

#include <QAbstractNativeEventFilter>

typedef struct _XDisplay Display;

// X11 has no clipboard sequence number, so we keep one: a counter raised on
// every XFixes notification that the CLIPBOARD selection changed owner (or its
// owner went away). The subscription is made on the root window, and only
// notifications for the root window are counted, because the toolkit keeps a
// subscription of its own on its own window that reports the same changes.
class X11ClipboardSequence final : public ClipboardSequence, public QAbstractNativeEventFilter {
public:
    // The display must be the toolkit's own connection: its events reach us
    // through the toolkit's event loop.
    X11ClipboardSequence(Display* display, int xfixesEventBase);
    ~X11ClipboardSequence() override;

    // Starts at 1 and only moves on, so it is always available.
    std::optional<std::uint32_t> current() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // A counter on the toolkit's X connection, or none when the application
    // does not run on X11 or the server lacks XFixes.
    static std::unique_ptr<X11ClipboardSequence> fromApplication();

private:
    Display* m_display;
    int m_notifyEventType;
    unsigned long m_rootWindow;
    unsigned long m_clipboardAtom;
    std::uint32_t m_counter = 1;
};
