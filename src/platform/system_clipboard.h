#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

// Everything the clipboard held at one moment: every format with its bytes.
// Keeping all formats (not just the text) is what lets a capture or a paste
// hand back an image, rich text or a file list the user had copied before.
struct ClipboardSnapshot {
    std::vector<std::pair<QString, QByteArray>> formats;
    bool isEmpty() const { return formats.empty(); }
};

// The system clipboard. Reads are asynchronous: on some systems the content
// travels from its owner through a pipe while the event loop runs.
class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;

    // The clipboard's plain text; "" when it holds none or cannot be read.
    virtual QCoro::Task<QString> text() = 0;
    // Every format the clipboard holds now, with its content.
    virtual QCoro::Task<ClipboardSnapshot> snapshot() = 0;
    // Makes the text the clipboard's content.
    virtual void setText(const QString& text) = 0;
    // Puts a snapshot back, every format of it.
    virtual void restore(const ClipboardSnapshot& snapshot) = 0;
};
