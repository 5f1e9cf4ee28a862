#pragma once

#include "platform/system_clipboard.h"

// The toolkit's clipboard (X11 selections, the Windows clipboard, or a Wayland
// clipboard that only a focused window of ours may read). Nothing happens
// without a GUI application object.
class QtSystemClipboard final : public SystemClipboard {
public:
    QCoro::Task<QString> text() override;
    QCoro::Task<ClipboardSnapshot> snapshot() override;
    void setText(const QString& text) override;
    void restore(const ClipboardSnapshot& snapshot) override;
};
