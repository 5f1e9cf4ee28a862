#include "services/transform_engine/transforms/case_transforms.h"

#include "core/utils/ecma_text.h"
#include "services/transform_engine/word_splitter.h"

#include <QStringView>

namespace {

bool isAsciiLower(char16_t unit) {
    return unit >= u'a' && unit <= u'z';
}

bool isAsciiUpper(char16_t unit) {
    return unit >= u'A' && unit <= u'Z';
}

bool isAscii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Full upper-casing of a single code unit (it may grow: 'ß' gives "SS").
void appendUpperUnit(QString& out, QChar unit) {
    if (unit.unicode() < 0x80) {
        out += isAsciiLower(unit.unicode()) ? QChar{char16_t(unit.unicode() - 32)} : unit;
        return;
    }
    out += ecmaToUpper(QString(unit));
}

void appendFirstUpper(QString& out, QStringView word) {
    if (word.isEmpty())
        return;
    appendUpperUnit(out, word[0]);
    out += word.mid(1);
}

void appendAsciiLower(QString& out, QStringView text) {
    for (const QChar c : text)
        out += isAsciiUpper(c.unicode()) ? QChar{char16_t(c.unicode() + 32)} : c;
}

// Articles, short conjunctions and short prepositions stay small inside a title.
bool isSmallWord(QStringView word) {
    static const char16_t* const kSmallWords[] = {
        u"a",  u"an", u"the", u"and", u"but", u"or",  u"nor", u"as", u"at", u"by",
        u"for", u"in", u"of", u"off", u"on",  u"per", u"to",  u"up", u"via",
    };
    if (word.isEmpty() || word.size() > 3)
        return false;
    for (const char16_t* small : kSmallWords) {
        if (word == QStringView(small))
            return true;
    }
    return false;
}

// The letters a-z between the first and the last such letter of an
// already lower-cased token (its surrounding punctuation dropped).
QStringView letterCore(QStringView lowered) {
    qsizetype begin = 0;
    qsizetype end = lowered.size();
    while (begin < end && !isAsciiLower(lowered[begin].unicode()))
        ++begin;
    while (end > begin && !isAsciiLower(lowered[end - 1].unicode()))
        --end;
    return lowered.mid(begin, end - begin);
}

// A token that is neither the first nor the last of the text: small words are
// written lower-cased, every other word only gets its first code unit capitalised.
void appendMiddleToken(QString& out, QStringView token) {
    if (isAscii(token)) {
        qsizetype begin = 0;
        qsizetype end = token.size();
        auto isLetter = [](char16_t u) { return isAsciiLower(u) || isAsciiUpper(u); };
        while (begin < end && !isLetter(token[begin].unicode()))
            ++begin;
        while (end > begin && !isLetter(token[end - 1].unicode()))
            --end;
        const qsizetype coreSize = end - begin;
        if (coreSize >= 1 && coreSize <= 3) {
            char16_t core[3];
            for (qsizetype k = 0; k < coreSize; ++k) {
                const char16_t unit = token[begin + k].unicode();
                core[k] = isAsciiUpper(unit) ? char16_t(unit + 32) : unit;
            }
            if (isSmallWord(QStringView(core, coreSize))) {
                appendAsciiLower(out, token);
                return;
            }
        }
        appendFirstUpper(out, token);
        return;
    }
    const QString lowered = ecmaToLower(token.toString());
    if (isSmallWord(letterCore(lowered)))
        out += lowered;
    else
        appendFirstUpper(out, token);
}

bool isAllCaps(const QString& text) {
    // A small ASCII letter can never survive upper-casing, so most text is
    // decided without mapping it at all.
    for (const QChar c : text) {
        if (isAsciiLower(c.unicode()))
            return false;
    }
    return text == ecmaToUpper(text) && text != ecmaToLower(text);
}

bool isSentenceEnd(char16_t unit) {
    return unit == u'.' || unit == u'!' || unit == u'?';
}

QString joinWords(const QString& text, QChar separator) {
    QString out;
    out.reserve(text.size());
    bool first = true;
    forEachWord(text, [&](QStringView word) {
        if (!first)
            out += separator;
        out += word;
        first = false;
    });
    return out;
}

QString joinCapitalised(const QString& text, bool capitaliseFirst) {
    QString out;
    out.reserve(text.size());
    bool first = true;
    forEachWord(text, [&](QStringView word) {
        if (first && !capitaliseFirst)
            out += word;
        else
            appendFirstUpper(out, word);
        first = false;
    });
    // Nothing to name: the selection is left as it was.
    return first ? text : out;
}

// Plain-letter spelling of the accented small letters a slug may meet.
const char* foldDiacritic(char16_t unit) {
    switch (unit) {
    case 0x00E1: case 0x00E0: case 0x00E2: case 0x00E4: case 0x00E3: case 0x00E5: case 0x0101: case 0x0103:
    case 0x0105:
        return "a";
    case 0x00E7: case 0x0107: case 0x010D: case 0x0109: case 0x010B:
        return "c";
    case 0x00E9: case 0x00E8: case 0x00EA: case 0x00EB: case 0x0113: case 0x0115: case 0x0117: case 0x0119:
    case 0x011B:
        return "e";
    case 0x00ED: case 0x00EC: case 0x00EE: case 0x00EF: case 0x012B: case 0x012D: case 0x012F:
        return "i";
    case 0x00F1: case 0x0144: case 0x0148:
        return "n";
    case 0x00F3: case 0x00F2: case 0x00F4: case 0x00F6: case 0x00F5: case 0x00F8: case 0x014D: case 0x0151:
        return "o";
    case 0x00FA: case 0x00F9: case 0x00FB: case 0x00FC: case 0x016B: case 0x016F: case 0x0171:
        return "u";
    case 0x00FD: case 0x00FF:
        return "y";
    case 0x015B: case 0x0161: case 0x015F:
        return "s";
    case 0x017E: case 0x017A: case 0x017C:
        return "z";
    case 0x0111: case 0x00F0: case 0x010F:
        return "d";
    case 0x0142: case 0x013E:
        return "l";
    case 0x0159: case 0x0155:
        return "r";
    case 0x0165:
        return "t";
    case 0x00FE:
        return "th";
    case 0x00DF:
        return "ss";
    case 0x00E6:
        return "ae";
    case 0x0153:
        return "oe";
    default:
        return nullptr;
    }
}

} // namespace

namespace case_transforms {

QString toUpperCase(const QString& text) {
    return ecmaToUpper(text);
}

QString toLowerCase(const QString& text) {
    return ecmaToLower(text);
}

QString toTitleCase(const QString& input) {
    // Shouted text would otherwise keep every capital, since words are only
    // ever capitalised, never lower-cased, outside the small words.
    const QString text = isAllCaps(input) ? ecmaToLower(input) : input;
    const QStringView view(text);
    const qsizetype size = view.size();

    qsizetype lastTokenStart = size;
    {
        qsizetype end = size;
        while (end > 0 && isEcmaWhitespace(view[end - 1].unicode()))
            --end;
        if (end == 0)
            return text;
        lastTokenStart = end;
        while (lastTokenStart > 0 && !isEcmaWhitespace(view[lastTokenStart - 1].unicode()))
            --lastTokenStart;
    }

    QString out;
    out.reserve(size + 16);
    bool firstToken = true;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype gapStart = i;
        while (i < size && isEcmaWhitespace(view[i].unicode()))
            ++i;
        out += view.mid(gapStart, i - gapStart);
        if (i == size)
            break;
        const qsizetype tokenStart = i;
        while (i < size && !isEcmaWhitespace(view[i].unicode()))
            ++i;
        const QStringView token = view.mid(tokenStart, i - tokenStart);
        if (firstToken || tokenStart == lastTokenStart)
            appendFirstUpper(out, token);
        else
            appendMiddleToken(out, token);
        firstToken = false;
    }
    return out;
}

QString toSentenceCase(const QString& text) {
    const QString lowered = ecmaToLower(text);
    const QStringView view(lowered);
    const qsizetype size = view.size();

    QString out;
    out.reserve(size + 16);
    qsizetype copied = 0;
    auto capitaliseAt = [&](qsizetype index) {
        out += view.mid(copied, index - copied);
        appendUpperUnit(out, view[index]);
        copied = index + 1;
    };

    // Matches are found left to right without overlapping: a capital taken
    // right after a sentence end also consumes it, exactly as a global
    // search for "start of text or [.!?] plus blanks, then a non-blank" would.
    qsizetype i = 0;
    if (size > 0 && !isEcmaWhitespace(view[0].unicode())) {
        capitaliseAt(0);
        i = 1;
    }
    while (i < size) {
        if (isSentenceEnd(view[i].unicode())) {
            qsizetype next = i + 1;
            while (next < size && isEcmaWhitespace(view[next].unicode()))
                ++next;
            if (next == size)
                break;
            if (next > i + 1) {
                capitaliseAt(next);
                i = next + 1;
                continue;
            }
        }
        ++i;
    }
    out += view.mid(copied);
    return out;
}

QString toCamelCase(const QString& text) {
    return joinCapitalised(text, false);
}

QString toPascalCase(const QString& text) {
    return joinCapitalised(text, true);
}

QString toSnakeCase(const QString& text) {
    return joinWords(text, u'_');
}

QString toKebabCase(const QString& text) {
    return joinWords(text, u'-');
}

QString toConstantCase(const QString& text) {
    return ecmaToUpper(joinWords(text, u'_'));
}

QString slugify(const QString& text) {
    const QString lowered = ecmaToLower(text);
    QString out;
    out.reserve(lowered.size());
    // A run of anything but a-z and 0-9 becomes a single hyphen, and only
    // between two kept characters, so no hyphen leads or trails.
    bool separatorPending = false;
    auto keep = [&](QChar c) {
        if (separatorPending && !out.isEmpty())
            out += u'-';
        separatorPending = false;
        out += c;
    };
    for (const QChar c : lowered) {
        const char16_t unit = c.unicode();
        // Apostrophes vanish without splitting the word: "don't" gives "dont".
        if (unit == u'\'' || unit == 0x2018 || unit == 0x2019)
            continue;
        if (const char* folded = foldDiacritic(unit)) {
            for (const char* p = folded; *p; ++p)
                keep(QChar{char16_t(*p)});
        } else if (isAsciiLower(unit) || (unit >= u'0' && unit <= u'9')) {
            keep(c);
        } else {
            separatorPending = true;
        }
    }
    return out;
}

} // namespace case_transforms

const QList<TransformDefinition>& caseTransforms() {
    using namespace case_transforms;
    static const QList<TransformDefinition> transforms = [] {
        const TransformCategory category = TransformCategory::caseConversion;
        return QList<TransformDefinition>{
            makeLocalTransform(QStringLiteral("case.upper"), QStringLiteral("UPPERCASE"),
                               QStringLiteral("Convert all characters to uppercase"), category,
                               {QStringLiteral("upper"), QStringLiteral("caps"), QStringLiteral("shout"),
                                QStringLiteral("all caps")},
                               toUpperCase),
            makeLocalTransform(QStringLiteral("case.lower"), QStringLiteral("lowercase"),
                               QStringLiteral("Convert all characters to lowercase"), category,
                               {QStringLiteral("lower"), QStringLiteral("small"), QStringLiteral("downcase")},
                               toLowerCase),
            makeLocalTransform(QStringLiteral("case.title"), QStringLiteral("Title Case"),
                               QStringLiteral("Capitalize the first letter of each word"), category,
                               {QStringLiteral("title"), QStringLiteral("capitalize"), QStringLiteral("headline")},
                               toTitleCase),
            makeLocalTransform(QStringLiteral("case.sentence"), QStringLiteral("Sentence case"),
                               QStringLiteral("Capitalize the first letter of each sentence"), category,
                               {QStringLiteral("sentence"), QStringLiteral("capitalize first")}, toSentenceCase),
            makeLocalTransform(QStringLiteral("case.camel"), QStringLiteral("camelCase"),
                               QStringLiteral("Convert to camelCase (e.g. getUserProfile)"), category,
                               {QStringLiteral("camel"), QStringLiteral("lower camel")}, toCamelCase),
            makeLocalTransform(QStringLiteral("case.pascal"), QStringLiteral("PascalCase"),
                               QStringLiteral("Convert to PascalCase (e.g. GetUserProfile)"), category,
                               {QStringLiteral("pascal"), QStringLiteral("upper camel"), QStringLiteral("studly")},
                               toPascalCase),
            makeLocalTransform(QStringLiteral("case.snake"), QStringLiteral("snake_case"),
                               QStringLiteral("Convert to snake_case (e.g. get_user_profile)"), category,
                               {QStringLiteral("snake"), QStringLiteral("underscore")}, toSnakeCase),
            makeLocalTransform(QStringLiteral("case.kebab"), QStringLiteral("kebab-case"),
                               QStringLiteral("Convert to kebab-case (e.g. get-user-profile)"), category,
                               {QStringLiteral("kebab"), QStringLiteral("dash"), QStringLiteral("hyphen"),
                                QStringLiteral("slug")},
                               toKebabCase),
            makeLocalTransform(QStringLiteral("case.constant"), QStringLiteral("CONSTANT_CASE"),
                               QStringLiteral("Convert to CONSTANT_CASE (e.g. GET_USER_PROFILE)"), category,
                               {QStringLiteral("constant"), QStringLiteral("screaming snake"), QStringLiteral("macro")},
                               toConstantCase),
            makeLocalTransform(
                QStringLiteral("case.slugify"), QStringLiteral("Slugify"),
                QStringLiteral("Convert to a URL-friendly slug (lowercase, hyphenated, punctuation removed)"),
                category,
                {QStringLiteral("slug"), QStringLiteral("slugify"), QStringLiteral("url"), QStringLiteral("permalink"),
                 QStringLiteral("seo"), QStringLiteral("kebab")},
                slugify),
        };
    }();
    return transforms;
}
