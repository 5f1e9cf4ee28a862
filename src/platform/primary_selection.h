#pragma once

#include "platform/keystroke_target.h"

#include <QString>
#include <memory>

// The PRIMARY selection of X11: the text a program marks as selected, which a
// middle click pastes. Terminal emulators take it as soon as the user selects
// with the mouse, so a capture over a terminal reads it instead of sending a
// copy key, and the xterm family pastes it with Shift+Insert. Systems without
// such a selection have the do-nothing version below.
class PrimarySelection {
public:
    virtual ~PrimarySelection() = default;

    // Whether the program that owns the window holds the selection now. A
    // selection held by another program is an older one, made elsewhere, and
    // not what the user has marked in this window.
    virtual bool isHeldBy(KeystrokeTarget::WindowId window) = 0;

    // The selected text; "" when there is none or it cannot be read.
    virtual QString text() = 0;

    // Makes the text the selection (this program holds it until another takes it).
    virtual void setText(const QString& text) = 0;

    // The running window system's selection, or one that never holds anything.
    static std::unique_ptr<PrimarySelection> forPlatform();
};

// Held by nobody, always empty, and writing it does nothing.
class NoPrimarySelection final : public PrimarySelection {
public:
    bool isHeldBy(KeystrokeTarget::WindowId) override { return false; }
    QString text() override { return QString(); }
    void setText(const QString&) override {}
};
