#include "core/utils/text_stats.h"

#include "core/utils/ecma_text.h"

namespace {

qsizetype wordCount(const QString& text) {
    const QString trimmed = ecmaTrim(text);
    if (trimmed.isEmpty())
        return 0;
    // The trimmed text starts and ends with a non-space, so every run of
    // white space separates exactly two words.
    qsizetype words = 1;
    bool inSpace = false;
    for (const QChar unit : trimmed) {
        const bool space = isEcmaWhitespace(unit.unicode());
        if (space && !inSpace)
            ++words;
        inSpace = space;
    }
    return words;
}

qsizetype lineCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    return text.count(QLatin1Char('\n')) + 1;
}

} // namespace

QString formatTextStats(const QString& text) {
    return QString::number(text.size()) + QStringLiteral(" chars · ") + QString::number(wordCount(text)) +
           QStringLiteral(" words · ") + QString::number(lineCount(text)) + QStringLiteral(" lines");
}
