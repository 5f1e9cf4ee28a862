#pragma once

#include "platform/primary_selection.h"

#include <QStringList>
#include <optional>

// A PRIMARY selection the test sets: the window whose program holds it, and
// its text. Every text written is recorded, and writing makes this program
// the holder (no window of the test's).
class FakePrimarySelection final : public PrimarySelection {
public:
    bool isHeldBy(KeystrokeTarget::WindowId window) override { return holder == window; }
    QString text() override;
    void setText(const QString& text) override;

    std::optional<KeystrokeTarget::WindowId> holder;
    QString content;
    QStringList writes;
    int reads = 0;
};
