#include "services/transform_engine/word_splitter.h"

#include "core/utils/ecma_text.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace {

enum CaseClass : std::uint8_t {
    unknownCase = 0,
    upperCase = 1,
    lowerCase = 2,
    noCase = 3,
};

CaseClass computeCaseClass(char16_t unit) {
    const QString original(QChar{unit});
    const QString upper = ecmaToUpper(original);
    const QString lower = ecmaToLower(original);
    if (original == upper && original != lower)
        return upperCase;
    if (original == lower && original != upper)
        return lowerCase;
    return noCase;
}

// A code unit is a capital when full upper-casing leaves it alone and full
// lower-casing changes it (and the other way round for a small letter). Full
// case mapping is expensive per character, so the answer is remembered per
// code unit; racing writers store the same value, so relaxed atomics suffice.
CaseClass caseClassOf(char16_t unit) {
    if (unit < 0x80) {
        if (unit >= u'A' && unit <= u'Z')
            return upperCase;
        if (unit >= u'a' && unit <= u'z')
            return lowerCase;
        return noCase;
    }
    // A lone surrogate maps to itself either way.
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return noCase;
    static std::array<std::atomic<std::uint8_t>, 0x10000> cache{};
    std::uint8_t cached = cache[unit].load(std::memory_order_relaxed);
    if (cached == unknownCase) {
        cached = computeCaseClass(unit);
        cache[unit].store(cached, std::memory_order_relaxed);
    }
    return static_cast<CaseClass>(cached);
}

bool isWordSeparator(char16_t unit) {
    if (unit < 0x80)
        return unit == u'_' || unit == u'-' || unit == u'.' || unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    return isEcmaWhitespace(unit);
}

// Calls visit(part) for every raw (not yet lower-cased) word of the text.
template <typename Visit> void forEachRawWord(QStringView text, Visit&& visit) {
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        while (i < size && isWordSeparator(text[i].unicode()))
            ++i;
        const qsizetype pieceStart = i;
        while (i < size && !isWordSeparator(text[i].unicode()))
            ++i;
        const qsizetype pieceEnd = i;
        if (pieceStart == pieceEnd)
            continue;

        qsizetype partStart = pieceStart;
        CaseClass previous = caseClassOf(text[pieceStart].unicode());
        for (qsizetype j = pieceStart + 1; j < pieceEnd; ++j) {
            const CaseClass current = caseClassOf(text[j].unicode());
            if (current == upperCase) {
                const bool cut =
                    previous != upperCase || (j + 1 < pieceEnd && caseClassOf(text[j + 1].unicode()) == lowerCase);
                if (cut) {
                    visit(text.mid(partStart, j - partStart));
                    partStart = j;
                }
            }
            previous = current;
        }
        visit(text.mid(partStart, pieceEnd - partStart));
    }
}

// Lower-cases one word into `buffer`; plain ASCII avoids the full mapping.
void lowerInto(QStringView word, QString& buffer) {
    bool ascii = true;
    for (const QChar c : word) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        buffer = ecmaToLower(word.toString());
        return;
    }
    buffer.resize(word.size());
    QChar* out = buffer.data();
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t unit = word[k].unicode();
        out[k] = QChar{(unit >= u'A' && unit <= u'Z') ? char16_t(unit + 32) : unit};
    }
}

} // namespace

void forEachWord(QStringView text, const std::function<void(QStringView word)>& visit) {
    QString buffer;
    forEachRawWord(text, [&](QStringView raw) {
        lowerInto(raw, buffer);
        if (!buffer.isEmpty())
            visit(buffer);
    });
}

QStringList splitIntoWords(const QString& text) {
    QStringList words;
    forEachWord(text, [&](QStringView word) { words.append(word.toString()); });
    return words;
}
