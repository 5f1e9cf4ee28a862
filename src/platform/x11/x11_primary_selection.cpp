/*
 * Answers whether a given window's program holds the PRIMARY selection, and reads or sets its
 * text. Ownership is asked of the X server over xcb, while the text goes through Qt's clipboard.
 */
#include "platform/x11/x11_primary_selection.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

X11PrimarySelection::X11PrimarySelection(xcb_connection_t* connection) : m_connection(connection) {}

bool X11PrimarySelection::isHeldBy(KeystrokeTarget::WindowId window) {
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(m_connection, XCB_ATOM_PRIMARY);
    xcb_generic_error_t* error = nullptr;
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(m_connection, cookie, &error);
    // On failure xcb returns no reply and fills in the error, which is ours to free; freeing null
    // is harmless on success.
    std::free(error);
    if (!reply)
        return false;
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    if (owner == XCB_NONE)
        return false;
    // With a mask of 0x001fffff, owner 0x03a00007 and window 0x03a00012 both reduce to 0x03a00000
    // and so count as one client.
    const std::uint32_t clientBits = ~xcb_get_setup(m_connection)->resource_id_mask;
    return (owner & clientBits) == (static_cast<std::uint32_t>(window) & clientBits);
}

QString X11PrimarySelection::text() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text(QClipboard::Selection) : QString();
}

void X11PrimarySelection::setText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Selection);
}

std::unique_ptr<X11PrimarySelection> X11PrimarySelection::fromApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // A connection implies a running application, so the clipboard is asked for only after that
    // check.
    if (!connection || !QGuiApplication::clipboard()->supportsSelection())
        return nullptr;
    return std::make_unique<X11PrimarySelection>(connection);
}

std::unique_ptr<PrimarySelection> PrimarySelection::forPlatform() {
    if (auto selection = X11PrimarySelection::fromApplication())
        return selection;
    return std::make_unique<NoPrimarySelection>();
}
