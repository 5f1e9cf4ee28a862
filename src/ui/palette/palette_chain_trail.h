#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QStringList>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

// One step of the chain trail: filled with the primary colour while applied,
// a quiet outlined chip while undone; the current step's label is semi-bold.
// Colour changes fade over 200 ms.
class StepChip final : public QAbstractButton {
    Q_OBJECT
public:
    explicit StepChip(const QString& label, QWidget* parent = nullptr);
    void setState(bool applied, bool current);
    bool isApplied() const { return m_applied; }
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_applied = false;
    bool m_current = false;
    bool m_stateSet = false;
    double m_appliedLook = 0; // 0 undone … 1 applied, animated
    QVariantAnimation* m_fade;
};

// The band above the source strip while the chain has steps: a back-to-source
// button, the steps as chips separated by chevrons (scrolling sideways, the
// newest in view), and while no preview is shown the shortcut hints.
class PaletteChainTrail final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kAutoScrollMs = 180;

    explicit PaletteChainTrail(QWidget* parent = nullptr);

    void setChain(const QStringList& stepNames, qsizetype cursor, bool showHints);
    // The hint line for these inputs ("Ctrl+Enter accept · Ctrl+Z undo · Ctrl+Y redo").
    static QString hintText(qsizetype stepCount, qsizetype cursor);
    QList<StepChip*> chips() const { return m_chips; }
    QLabel* hintLabel() const { return m_hint; }
    QToolButton* backButton() const { return m_back; }

Q_SIGNALS:
    void jumpRequested(qsizetype stepCount);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _syncTheme();

    QToolButton* m_back;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    QLabel* m_hint;
    QList<StepChip*> m_chips;
    QList<QLabel*> m_chevrons;
    QStringList m_names;
    qsizetype m_cursor = -1;
    QVariantAnimation* m_autoScroll;
};
