#pragma once

#include "platform/primary_selection.h"

typedef struct xcb_connection_t xcb_connection_t;

// PRIMARY on the toolkit's own connection. Who holds it comes from the server
// (GetSelectionOwner); the text is read and offered through the toolkit's
// clipboard, which already converts between formats and answers the requests
// of programs that paste from us.
class X11PrimarySelection final : public PrimarySelection {
public:
    explicit X11PrimarySelection(xcb_connection_t* connection);

    // The owner of the selection is often not the window itself but another
    // window of the same program (xterm's text widget, the hidden clipboard
    // window of GTK), so windows are compared by the client that created them:
    // the bits of an id above the server's resource-id mask.
    bool isHeldBy(KeystrokeTarget::WindowId window) override;
    QString text() override;
    void setText(const QString& text) override;

    // A selection on the toolkit's connection, or none off X11.
    static std::unique_ptr<X11PrimarySelection> fromApplication();

private:
    xcb_connection_t* m_connection;
};
