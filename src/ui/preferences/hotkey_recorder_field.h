#pragma once

#include "core/models/hotkey_chord.h"

#include <QWidget>
#include <optional>

class HotkeyRecorder;
class QKeyEvent;
struct KeyInfo;

// The field a chord is recorded in: click it, hold the modifiers and press
// the key. Shows the held modifiers with a "…" cap while recording, then the
// recorded chord as key caps.
class HotkeyRecorderField final : public QWidget {
    Q_OBJECT
public:
    HotkeyRecorderField(std::optional<HotkeyChord> initial, bool autofocus, QWidget* parent = nullptr);

    HotkeyRecorder& recorder() const { return *m_recorder; }
    const std::optional<HotkeyChord>& chord() const;

    QSize sizeHint() const override;

    // The table key of a toolkit key event: by its native key code where the
    // window system gives one, else by the toolkit's key.
    static const KeyInfo* keyOf(const QKeyEvent& event);

Q_SIGNALS:
    void chordChanged(const HotkeyChord& chord);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _syncAccessibleText();

    HotkeyRecorder* m_recorder;
    bool m_autofocus;
};

// Key caps drawn in a row: used by the recorder and by the hotkey rows.
class KeyCapsLabel final : public QWidget {
    Q_OBJECT
public:
    explicit KeyCapsLabel(QWidget* parent = nullptr);
    void setCaps(const QStringList& caps, bool placeholder = false);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws caps from `left`, vertically centred in `area`; answers the width used.
    static int paintCaps(QPainter& painter, const QRect& area, int left, const QStringList& caps, bool placeholder,
                         const QPalette& palette, const QFont& font);
    static int capsWidth(const QStringList& caps, bool placeholder, const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_caps;
    bool m_placeholder = false;
};
