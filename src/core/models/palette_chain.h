#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One committed step of a palette chain; never changed once made.
struct ChainStep {
    QString transformId;
    QString transformName; // display name at the time of the step, for the chain trail
    QString inputText;
    QString outputText;

    bool operator==(const ChainStep&) const = default;
};

// The transforms applied one after another in the palette, with a cursor over
// them. Undo, redo and jumps only move the cursor and pick a stored result;
// nothing is ever run again. Undone steps survive until the next commit or clear.
//
// The chain does not check that a step's input is the previous step's output;
// its owner guarantees that by always running the next transform on workingText().
class PaletteChain final {
public:
    // Every committed step, oldest first, undone ones included.
    const QList<ChainStep>& steps() const { return m_steps; }
    // Number of applied steps, 0 ≤ cursor ≤ steps().size().
    qsizetype cursor() const { return m_cursor; }

    // A copy of the applied steps; later changes to the chain do not reach it.
    QList<ChainStep> appliedSteps() const;
    // Names of all steps, applied and undone alike.
    QStringList stepNames() const;
    bool isNotEmpty() const { return !m_steps.isEmpty(); }

    // The text the next transform runs on and that accepting would paste.
    QString workingText(const QString& sourceText) const;

    // Drops the undone tail, appends the step and makes it current.
    void commit(ChainStep step);
    bool undo();
    bool redo();
    // Cursor := n clamped to [0, steps().size()]; 0 goes back to the source text.
    void jumpTo(qsizetype n);
    void clear();

private:
    QList<ChainStep> m_steps;
    qsizetype m_cursor = 0;
};
