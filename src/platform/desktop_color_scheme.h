#pragma once

#include <QObject>
#include <memory>

// The desktop's dark or light preference for applications, followed while
// the program runs. preference() is the last known answer; it starts as
// none and may change at any time (a first answer arriving, the user
// switching the desktop's style), each change announced once.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { none, dark, light };
    Q_ENUM(Preference)

    using QObject::QObject;

    virtual Preference preference() const = 0;

    // The desktop's settings portal where the system may have one (Linux and
    // the BSDs); elsewhere one that never states a preference.
    static std::unique_ptr<DesktopColorScheme> forPlatform();

Q_SIGNALS:
    void preferenceChanged(DesktopColorScheme::Preference preference);
};

// Never states a preference: the program keeps deciding by itself.
class NoDesktopColorScheme final : public DesktopColorScheme {
    Q_OBJECT
public:
    using DesktopColorScheme::DesktopColorScheme;

    Preference preference() const override { return Preference::none; }
};
