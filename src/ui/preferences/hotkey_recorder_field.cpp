/*
 * Provides a focusable field that records a key combination and a label that shows one as drawn
 * key caps. Key events are translated into table keys and held modifiers, then handed to the
 * recorder, whose outcome decides whether the event is accepted, passed on or ends the focus. The
 * recorder's signals come back to refresh the accessible text, repaint the field and announce a
 * new chord. Both widgets draw through the same static paintCaps, so a chord looks alike in
 * either.
 */
#include "ui/preferences/hotkey_recorder_field.h"

#include "core/models/key_tables.h"
#include "ui/preferences/hotkey_recorder.h"
#include "ui/theme/app_theme.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr int kCapPadding = 7;
constexpr int kCapGap = 4;
constexpr int kCapHeight = 24;

// Caps Lock and Fn have no flag among these modifiers, so they can't appear in the result; the
// recorder adds them from their own key events.
HotkeyModifierSet heldFrom(Qt::KeyboardModifiers modifiers) {
    HotkeyModifierSet held;
    if (modifiers & Qt::AltModifier)
        held.insert(HotkeyModifier::alt);
    if (modifiers & Qt::ControlModifier)
        held.insert(HotkeyModifier::control);
    if (modifiers & Qt::MetaModifier)
        held.insert(HotkeyModifier::meta);
    if (modifiers & Qt::ShiftModifier)
        held.insert(HotkeyModifier::shift);
    return held;
}

// X keysyms of the toolkit keys that are not printable characters.
quint32 keysymOfQtKey(int key) {
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
        return 0xff09;
    // Shift+Tab arrives as Backtab but comes from the same physical key as Tab.
    case Qt::Key_Backtab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_Shift:
        return 0xffe1;
    case Qt::Key_Control:
        return 0xffe3;
    case Qt::Key_Meta:
        return 0xffeb;
    case Qt::Key_Super_L:
        return 0xffeb;
    case Qt::Key_Super_R:
        return 0xffec;
    case Qt::Key_Alt:
        return 0xffe9;
    case Qt::Key_AltGr:
        return 0xffea;
    case Qt::Key_CapsLock:
        return 0xffe5;
    case Qt::Key_Space:
        return 0x20;
    default:
        break;
    }
    // Both numberings run without gaps from F1 to F24, so the offset carries over: F5 gives 0xffbe
    // + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0xffbe + quint32(key - Qt::Key_F1);
    if (key > 0x20 && key < 0x7f)
        return quint32(key); // Latin keysyms are their characters
    // Zero stands for no keysym, and keyOf then returns null.
    return 0;
}

} // namespace

// Finds the table key for an event, or null when neither way knows it. A key code missing from the
// table falls through to the toolkit key, as does a scan code of 0.
const KeyInfo* HotkeyRecorderField::keyOf(const QKeyEvent& event) {
    // X11 hands over the key code, which names the physical key whatever the
    // layout; elsewhere (or for synthetic events) the toolkit key stands in.
    if (event.nativeScanCode() > 8)
        if (const KeyInfo* info = keyForX11Keycode(event.nativeScanCode()))
            return info;
    if (const quint32 keysym = keysymOfQtKey(event.key()))
        return keyForX11Keysym(keysym);
    return nullptr;
}

HotkeyRecorderField::HotkeyRecorderField(std::optional<HotkeyChord> initial, bool autofocus, QWidget* parent)
    : QWidget(parent), m_recorder(new HotkeyRecorder(std::move(initial), this)), m_autofocus(autofocus) {
    setObjectName(QStringLiteral("hotkeyRecorderField"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Input methods are kept out so that key presses arrive as plain key events instead of being
    // composed into text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setMinimumHeight(44);
    setAccessibleName(tr("Key combination"));
    // The recorder is a child of this widget, so it can't outlive it and these connections need no
    // cleanup.
    connect(m_recorder, &HotkeyRecorder::displayChanged, this, [this] {
        _syncAccessibleText();
        update();
    });
    connect(m_recorder, &HotkeyRecorder::chordRecorded, this, &HotkeyRecorderField::chordChanged);
    // No signal has been sent yet, so the text for the initial chord must be set here.
    _syncAccessibleText();
}

const std::optional<HotkeyChord>& HotkeyRecorderField::chord() const {
    return m_recorder->chord();
}

QSize HotkeyRecorderField::sizeHint() const {
    return {320, 44};
}

void HotkeyRecorderField::_syncAccessibleText() {
    setAccessibleDescription(m_recorder->spokenText());
    setToolTip(QString());
}

bool HotkeyRecorderField::event(QEvent* event) {
    // Tab with modifiers (Ctrl+Tab, Alt+Tab…) is a chord, not focus movement.
    if (event->type() == QEvent::KeyPress) {
        // QWidget::event would use Tab for focus movement before keyPressEvent sees it, so these
        // chords are picked out first. Shift alone isn't in the mask: Shift+Tab still moves the
        // focus backwards.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void HotkeyRecorderField::keyPressEvent(QKeyEvent* event) {
    const HotkeyRecorder::KeyOutcome outcome =
        m_recorder->keyPressed(keyOf(*event), heldFrom(event->modifiers()), event->isAutoRepeat());
    switch (outcome) {
    case HotkeyRecorder::KeyOutcome::consumed:
        event->accept();
        break;
    case HotkeyRecorder::KeyOutcome::ignored:
        // The base class ignores the event, which lets it travel on to the parent.
        QWidget::keyPressEvent(event);
        break;
    case HotkeyRecorder::KeyOutcome::stopRecording:
        event->accept();
        // Losing the focus runs focusOutEvent, which also clears the recorder's held modifiers.
        clearFocus();
        break;
    }
}

void HotkeyRecorderField::keyReleaseEvent(QKeyEvent* event) {
    m_recorder->keyReleased(keyOf(*event), heldFrom(event->modifiers()));
    QWidget::keyReleaseEvent(event);
}

void HotkeyRecorderField::focusInEvent(QFocusEvent* event) {
    m_recorder->setFocused(true);
    QWidget::focusInEvent(event);
}

void HotkeyRecorderField::focusOutEvent(QFocusEvent* event) {
    m_recorder->setFocused(false);
    QWidget::focusOutEvent(event);
}

void HotkeyRecorderField::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void HotkeyRecorderField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_autofocus) {
        // Cleared on the first show, so showing the field again doesn't take the focus. The zero
        // timer sets the focus once control is back in the event loop, and is dropped if the field
        // is destroyed before that.
        m_autofocus = false;
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
}

void HotkeyRecorderField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const bool focused = m_recorder->hasFocus();
    const qreal width = focused ? 2.0 : 1.0;
    // The pen is centred on the outline, so the frame moves in by half its width to stay inside
    // the widget: 1 pixel when focused, 0.5 otherwise.
    const QRectF frame = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 6, 6);

    const QStringList caps = m_recorder->keyCaps();
    const QFont font = AppTheme::font(TextStyle::labelLarge);
    if (caps.isEmpty() && !m_recorder->showsPlaceholderCap()) {
        painter.setFont(AppTheme::font(TextStyle::bodyMedium));
        painter.setPen(pal.color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, m_recorder->hintText());
        return;
    }
    KeyCapsLabel::paintCaps(painter, rect(), 12, caps, m_recorder->showsPlaceholderCap(), pal, font);
}

KeyCapsLabel::KeyCapsLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size hint depends on the caps and the size policy is fixed, so a change needs a new layout
// as well as a repaint. The accessible name leaves out the placeholder.
void KeyCapsLabel::setCaps(const QStringList& caps, bool placeholder) {
    m_caps = caps;
    m_placeholder = placeholder;
    setAccessibleName(caps.join(u'+'));
    updateGeometry();
    update();
}

QSize KeyCapsLabel::sizeHint() const {
    // The extra 2 pixels leave one on each side, matching the left offset of 1 in paintEvent; the
    // extra 4 leave 2 above and 2 below.
    return {capsWidth(m_caps, m_placeholder, AppTheme::font(TextStyle::labelLarge)) + 2, kCapHeight + 4};
}

void KeyCapsLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCaps(painter, rect(), 1, m_caps, m_placeholder, palette(), AppTheme::font(TextStyle::labelLarge));
}

// Must measure caps as paintCaps does. With text widths 10 and 30 the caps are 24 (the minimum, so
// a short cap is square) and 44 wide; with gaps that is 28 + 48 = 76, less the last gap 72. An
// empty list gives 0 instead of -4.
int KeyCapsLabel::capsWidth(const QStringList& caps, bool placeholder, const QFont& font) {
    const QFontMetrics metrics(font);
    int width = 0;
    QStringList all = caps;
    if (placeholder)
        all << QStringLiteral("…");
    for (const QString& cap : all)
        width += std::max(metrics.horizontalAdvance(cap) + 2 * kCapPadding, kCapHeight) + kCapGap;
    return std::max(0, width - kCapGap);
}

int KeyCapsLabel::paintCaps(QPainter& painter, const QRect& area, int left, const QStringList& caps, bool placeholder,
                            const QPalette& palette, const QFont& font) {
    const QFontMetrics metrics(font);
    painter.setFont(font);
    int x = area.left() + left;
    const int top = area.top() + (area.height() - kCapHeight) / 2;
    QStringList all = caps;
    if (placeholder)
        all << QStringLiteral("…");
    for (int i = 0; i < all.size(); ++i) {
        // The placeholder was appended last, so only the final cap is dimmed.
        const bool dim = placeholder && i == all.size() - 1;
        const int w = std::max(metrics.horizontalAdvance(all[i]) + 2 * kCapPadding, kCapHeight);
        // The half-pixel shift centres the 1-pixel border on whole pixels, and the reduced size
        // keeps the outer edges at exactly w by kCapHeight.
        const QRectF cap(x + 0.5, top + 0.5, w - 1, kCapHeight - 1);
        QColor fill = palette.color(QPalette::Button);
        QColor border = palette.color(QPalette::Mid);
        QColor text = palette.color(QPalette::ButtonText);
        if (dim) {
            text.setAlphaF(0.45f);
            border.setAlphaF(0.45f);
            fill.setAlphaF(0.4f);
        }
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(cap, 5, 5);
        painter.setPen(text);
        painter.drawText(cap, Qt::AlignCenter, all[i]);
        x += w + kCapGap;
    }
    // The result is relative to the area and, unlike capsWidth, includes the left offset and the
    // gap after the last cap: caps of 24 and 44 from left 1 give 1 + 28 + 48 = 77.
    return x - area.left();
}
