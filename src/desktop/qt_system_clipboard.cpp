/*
 * Reads and writes the system clipboard through QClipboard, leaving the other selection modes
 * alone. Each operation looks the clipboard up anew and does nothing, or answers empty, when there
 * is none. The coroutines never suspend, so their result is ready when the call returns.
 */
#include "desktop/qt_system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QClipboard* systemClipboard() {
    // The cast yields null both without an application object and with a console-only one.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Formats that describe the selection rather than carry its content; the
// toolkit answers them itself for whatever content we offer.
bool isBookkeepingFormat(const QString& format) {
    static const QStringList kSkipped = {QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
                                         QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS")};
    return kSkipped.contains(format);
}

} // namespace

QCoro::Task<QString> QtSystemClipboard::text() {
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        co_return QString();
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        co_return QString();
    co_return data->text();
}

QCoro::Task<ClipboardSnapshot> QtSystemClipboard::snapshot() {
    ClipboardSnapshot snapshot;
    QClipboard* clipboard = systemClipboard();
    if (!clipboard)
        co_return snapshot;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        co_return snapshot;
    // The bytes are copied out format by format because the clipboard owns the QMimeData and may
    // replace it once its content changes.
    for (const QString& format : data->formats()) {
        if (isBookkeepingFormat(format))
            continue;
        snapshot.formats.emplace_back(format, data->data(format));
    }
    co_return snapshot;
}

void QtSystemClipboard::setText(const QString& text) {
    if (QClipboard* clipboard = systemClipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

void QtSystemClipboard::restore(const ClipboardSnapshot& snapshot) {
    QClipboard* clipboard = systemClipboard();
    // An empty snapshot leaves the present content in place instead of clearing it.
    if (!clipboard || snapshot.isEmpty())
        return;
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : snapshot.formats)
        data->setData(format, bytes);
    // The clipboard takes ownership of the data, so it must not be deleted here.
    clipboard->setMimeData(data, QClipboard::Clipboard);
}
