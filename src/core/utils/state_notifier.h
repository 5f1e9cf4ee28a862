#pragma once

#include <QObject>
#include <utility>

// Base of every shared state holder: observers connect to changed() and read
// the holder's value() again. The signal lives in a non-template base so that
// the typed holders below can be templates.
class StateNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The value was replaced; read value() for the new one.
    void changed();
};

// A holder of one immutable value of type T. Subclasses (the "...Notifier"
// classes) offer the operations that replace it; each replacement notifies.
template <typename T> class StateNotifier : public StateNotifierBase {
public:
    explicit StateNotifier(T initial = T(), QObject* parent = nullptr)
        : StateNotifierBase(parent), m_value(std::move(initial)) {}

    const T& value() const { return m_value; }

protected:
    // Publishes a new value; observers are told even when it equals the old one
    // unless the caller checks first.
    void setValue(T value) {
        m_value = std::move(value);
        Q_EMIT changed();
    }

private:
    T m_value;
};
