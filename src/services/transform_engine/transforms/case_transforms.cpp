#include "services/transform_engine/transforms/case_transforms.h"

#include "core/utils/ecma_text.h"
#include "services/transform_engine/word_splitter.h"

#include <QStringView>

#include <array>

namespace {

bool isAsciiLower(char16_t unit) {
    return unit >= u'a' && unit <= u'z';
}

bool isAsciiUpper(char16_t unit) {
    return unit >= u'A' && unit <= u'Z';
}

// ECMAScript white space, with the common ASCII case decided in line.
bool isBlank(char16_t unit) {
    if (unit < 0x80)
        return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
    return isEcmaWhitespace(unit);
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
    appendUpperCased(out, QStringView(&unit, 1));
}

void appendFirstUpper(QString& out, QStringView word) {
    if (word.isEmpty())
        return;
    appendUpperUnit(out, word[0]);
    out += word.mid(1);
}

void appendAsciiLower(QString& out, QStringView text) {
    const qsizetype offset = out.size();
    out.resize(offset + text.size());
    QChar* write = out.data() + offset;
    for (const QChar c : text)
        *write++ = isAsciiUpper(c.unicode()) ? QChar{char16_t(c.unicode() + 32)} : c;
}

// Articles, short conjunctions and short prepositions stay small inside a title.
bool isSmallWord(QStringView word) {
    static const char16_t* const kSmallWords[] = {
        u"a",   u"an", u"the", u"and", u"but", u"or",  u"nor", u"as", u"at",  u"by",
        u"for", u"in", u"of",  u"off", u"on",  u"per", u"to",  u"up", u"via",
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
    QString lowered;
    appendLowerCased(lowered, token);
    if (isSmallWord(letterCore(lowered)))
        out += lowered;
    else
        appendFirstUpper(out, token);
}

// Full lower-casing; plain ASCII text skips the Unicode tables.
QString lowerCased(const QString& text) {
    if (!isAscii(text))
        return ecmaToLower(text);
    QString out;
    out.reserve(text.size());
    appendAsciiLower(out, text);
    return out;
}

QString upperCased(const QString& text) {
    QString out;
    out.reserve(text.size());
    appendUpperCased(out, text);
    return out;
}

bool isAllCaps(const QString& text) {
    // A small ASCII letter can never survive upper-casing, so most text is
    // decided without mapping it at all.
    for (const QChar c : text) {
        if (isAsciiLower(c.unicode()))
            return false;
    }
    return text == upperCased(text) && text != lowerCased(text);
}

bool isSentenceEnd(char16_t unit) {
    return unit == u'.' || unit == u'!' || unit == u'?';
}

QString joinWords(const QString& text, QChar separator) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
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
struct DiacriticFold {
    const char16_t* sources;
    const char* result;
};
constexpr DiacriticFold kDiacriticFolds[] = {
    {u"\u00E1\u00E0\u00E2\u00E4\u00E3\u00E5\u0101\u0103\u0105", "a"},
    {u"\u00E7\u0107\u010D\u0109\u010B", "c"},
    {u"\u00E9\u00E8\u00EA\u00EB\u0113\u0115\u0117\u0119\u011B", "e"},
    {u"\u00ED\u00EC\u00EE\u00EF\u012B\u012D\u012F", "i"},
    {u"\u00F1\u0144\u0148", "n"},
    {u"\u00F3\u00F2\u00F4\u00F6\u00F5\u00F8\u014D\u0151", "o"},
    {u"\u00FA\u00F9\u00FB\u00FC\u016B\u016F\u0171", "u"},
    {u"\u00FD\u00FF", "y"},
    {u"\u015B\u0161\u015F", "s"},
    {u"\u017E\u017A\u017C", "z"},
    {u"\u0111\u00F0\u010F", "d"},
    {u"\u0142\u013E", "l"},
    {u"\u0159\u0155", "r"},
    {u"\u0165", "t"},
    {u"\u00FE", "th"},
    {u"\u00DF", "ss"},
    {u"\u00E6", "ae"},
    {u"\u0153", "oe"},
};

const char* foldDiacritic(char16_t unit) {
    // Every source lies below U+0180, so a direct table answers in one step.
    static const std::array<const char*, 0x180> table = [] {
        std::array<const char*, 0x180> folds{};
        for (const DiacriticFold& fold : kDiacriticFolds) {
            for (const char16_t* source = fold.sources; *source; ++source)
                folds[*source] = fold.result;
        }
        return folds;
    }();
    return unit < table.size() ? table[unit] : nullptr;
}

} // namespace

namespace case_transforms {

QString toUpperCase(const QString& text) {
    return upperCased(text);
}

QString toLowerCase(const QString& text) {
    return lowerCased(text);
}

QString toTitleCase(const QString& input) {
    // Shouted text would otherwise keep every capital, since words are only
    // ever capitalised, never lower-cased, outside the small words.
    const QString text = isAllCaps(input) ? lowerCased(input) : input;
    const QStringView view(text);
    const qsizetype size = view.size();

    qsizetype lastTokenStart = size;
    {
        qsizetype end = size;
        while (end > 0 && isBlank(view[end - 1].unicode()))
            --end;
        if (end == 0)
            return text;
        lastTokenStart = end;
        while (lastTokenStart > 0 && !isBlank(view[lastTokenStart - 1].unicode()))
            --lastTokenStart;
    }

    QString out;
    out.reserve(size + 16);
    bool firstToken = true;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype gapStart = i;
        while (i < size && isBlank(view[i].unicode()))
            ++i;
        out += view.mid(gapStart, i - gapStart);
        if (i == size)
            break;
        const qsizetype tokenStart = i;
        while (i < size && !isBlank(view[i].unicode()))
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
    const QString lowered = lowerCased(text);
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

    // Sentence starts are taken left to right and never overlap, as a global
    // search for "start of text, or [.!?] plus blanks, then a non-blank" takes
    // them: a '.' that was itself taken as a sentence start cannot also end
    // that sentence ("a. . b" leaves the "b" small).
    qsizetype i = 0;
    if (size > 0 && !isBlank(view[0].unicode())) {
        capitaliseAt(0);
        i = 1;
    }
    while (i < size) {
        if (isSentenceEnd(view[i].unicode())) {
            qsizetype next = i + 1;
            while (next < size && isBlank(view[next].unicode()))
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
    return upperCased(joinWords(text, u'_'));
}

QString slugify(const QString& text) {
    const QString lowered = lowerCased(text);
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
        auto local = [](const char* id, const char* name, const char* description,
                        std::initializer_list<const char*> keywords, TransformDefinition::InfallibleFunction apply) {
            QStringList keywordList;
            for (const char* keyword : keywords)
                keywordList.append(QString::fromUtf8(keyword));
            return makeLocalTransform(QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description),
                                      TransformCategory::caseConversion, keywordList, std::move(apply));
        };
        return QList<TransformDefinition>{
            local("case.upper", "UPPERCASE", "Convert all characters to uppercase",
                  {"upper", "caps", "shout", "all caps"}, toUpperCase),
            local("case.lower", "lowercase", "Convert all characters to lowercase", {"lower", "small", "downcase"},
                  toLowerCase),
            local("case.title", "Title Case", "Capitalize the first letter of each word",
                  {"title", "capitalize", "headline"}, toTitleCase),
            local("case.sentence", "Sentence case", "Capitalize the first letter of each sentence",
                  {"sentence", "capitalize first"}, toSentenceCase),
            local("case.camel", "camelCase", "Convert to camelCase (e.g. getUserProfile)", {"camel", "lower camel"},
                  toCamelCase),
            local("case.pascal", "PascalCase", "Convert to PascalCase (e.g. GetUserProfile)",
                  {"pascal", "upper camel", "studly"}, toPascalCase),
            local("case.snake", "snake_case", "Convert to snake_case (e.g. get_user_profile)", {"snake", "underscore"},
                  toSnakeCase),
            local("case.kebab", "kebab-case", "Convert to kebab-case (e.g. get-user-profile)",
                  {"kebab", "dash", "hyphen", "slug"}, toKebabCase),
            local("case.constant", "CONSTANT_CASE", "Convert to CONSTANT_CASE (e.g. GET_USER_PROFILE)",
                  {"constant", "screaming snake", "macro"}, toConstantCase),
            local("case.slugify", "Slugify",
                  "Convert to a URL-friendly slug (lowercase, hyphenated, punctuation removed)",
                  {"slug", "slugify", "url", "permalink", "seo", "kebab"}, slugify),
        };
    }();
    return transforms;
}
