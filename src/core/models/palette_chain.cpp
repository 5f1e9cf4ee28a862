#include "core/models/palette_chain.h"

#include <algorithm>

QList<ChainStep> PaletteChain::appliedSteps() const {
    return m_steps.first(m_cursor);
}

QStringList PaletteChain::stepNames() const {
    QStringList names;
    names.reserve(m_steps.size());
    for (const ChainStep& step : m_steps)
        names.append(step.transformName);
    return names;
}

QString PaletteChain::workingText(const QString& sourceText) const {
    if (m_cursor > 0)
        return m_steps.at(m_cursor - 1).outputText;
    if (m_steps.isEmpty())
        return sourceText;
    // Everything is undone. The caller's text may by now be a later step's
    // output, so the first step's stored input is the only reliable source.
    return m_steps.first().inputText;
}

void PaletteChain::commit(ChainStep step) {
    if (m_cursor < m_steps.size())
        m_steps.resize(m_cursor);
    m_steps.append(std::move(step));
    m_cursor = m_steps.size();
}

bool PaletteChain::undo() {
    if (m_cursor == 0)
        return false;
    --m_cursor;
    return true;
}

bool PaletteChain::redo() {
    if (m_cursor >= m_steps.size())
        return false;
    ++m_cursor;
    return true;
}

void PaletteChain::jumpTo(qsizetype n) {
    m_cursor = std::clamp<qsizetype>(n, 0, m_steps.size());
}

void PaletteChain::clear() {
    m_steps.clear();
    m_cursor = 0;
}
