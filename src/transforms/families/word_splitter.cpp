#include "transforms/families/word_splitter.h"

#include "core/utils/ecma_text.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace {

enum CaseClass : std::uint8_t {
    upperCase = 1,
    lowerCase = 2,
    noCase = 3,
};

// What the full case mappings do to one code unit (outside the surrogates),
// packed as: bits 0-15 the lower-case unit, 16-31 the upper-case unit, 32-33
// the case class, 34 set when lower-casing gives exactly that one unit, 35 the
// same for upper-casing, 36 set once computed.
constexpr int kClassShift = 32;
constexpr std::uint64_t kLowerIsSingle = std::uint64_t(1) << 34;
constexpr std::uint64_t kUpperIsSingle = std::uint64_t(1) << 35;
constexpr std::uint64_t kKnown = std::uint64_t(1) << 36;

std::uint64_t computeUnitCase(char16_t unit) {
    const QString original(QChar{unit});
    const QString upper = ecmaToUpper(original);
    const QString lower = ecmaToLower(original);
    CaseClass caseClass = noCase;
    if (original == upper && original != lower)
        caseClass = upperCase;
    else if (original == lower && original != upper)
        caseClass = lowerCase;
    std::uint64_t info = kKnown | (std::uint64_t(caseClass) << kClassShift);
    if (lower.size() == 1)
        info |= kLowerIsSingle | lower[0].unicode();
    if (upper.size() == 1)
        info |= kUpperIsSingle | (std::uint64_t(upper[0].unicode()) << 16);
    return info;
}

// Full case mapping is expensive per character, so its outcome is remembered
// per code unit; racing writers store the same value, so relaxed atomics suffice.
std::uint64_t unitCase(char16_t unit) {
    static std::array<std::atomic<std::uint64_t>, 0x10000> cache{};
    std::uint64_t info = cache[unit].load(std::memory_order_relaxed);
    if (!(info & kKnown)) {
        info = computeUnitCase(unit);
        cache[unit].store(info, std::memory_order_relaxed);
    }
    return info;
}

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// A code unit is a capital when full upper-casing leaves it alone and full
// lower-casing changes it (and the other way round for a small letter).
CaseClass caseClassOf(char16_t unit) {
    if (unit < 0x80) {
        if (unit >= u'A' && unit <= u'Z')
            return upperCase;
        if (unit >= u'a' && unit <= u'z')
            return lowerCase;
        return noCase;
    }
    // A lone surrogate maps to itself either way.
    if (isSurrogate(unit))
        return noCase;
    return static_cast<CaseClass>((unitCase(unit) >> kClassShift) & 3);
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

} // namespace

void forEachWord(QStringView text, const std::function<void(QStringView word)>& visit) {
    QString buffer;
    forEachRawWord(text, [&](QStringView raw) {
        buffer.resize(0); // keeps the allocation for the next word
        appendLowerCased(buffer, raw);
        if (!buffer.isEmpty())
            visit(buffer);
    });
}

QStringList splitIntoWords(const QString& text) {
    QStringList words;
    forEachWord(text, [&](QStringView word) { words.append(word.toString()); });
    return words;
}

void appendLowerCased(QString& out, QStringView text) {
    const qsizetype start = out.size();
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            out += (unit >= u'A' && unit <= u'Z') ? QChar{char16_t(unit + 32)} : c;
            continue;
        }
        // A capital sigma lower-cases by its neighbours, and a surrogate pair
        // only as a whole: such text goes through the full mapping at once.
        if (unit == 0x03A3 || isSurrogate(unit)) {
            out.truncate(start);
            out += ecmaToLower(text.toString());
            return;
        }
        const std::uint64_t info = unitCase(unit);
        if (info & kLowerIsSingle)
            out += QChar{char16_t(info & 0xFFFF)};
        else
            out += ecmaToLower(QString(c));
    }
}

void appendUpperCased(QString& out, QStringView text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            out += (unit >= u'a' && unit <= u'z') ? QChar{char16_t(unit - 32)} : text[i];
            continue;
        }
        if (isSurrogate(unit)) {
            // A pair is mapped as its code point; a lone half stays as it is.
            if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                out += ecmaToUpper(text.mid(i, 2).toString());
                ++i;
            } else {
                out += text[i];
            }
            continue;
        }
        const std::uint64_t info = unitCase(unit);
        if (info & kUpperIsSingle)
            out += QChar{char16_t((info >> 16) & 0xFFFF)};
        else
            out += ecmaToUpper(QString(text[i]));
    }
}
