#include "transforms/families/markdown_transforms.h"

#include "core/utils/ecma_text.h"

#include <QRegularExpression>
#include <array>

// All three transforms work line by line and leave fenced code blocks alone.
// They run on whole documents (several megabytes), so lines that cannot hold
// any markup are passed through untouched, and the constructs whose regular
// expressions would rescan the rest of the line from every opening bracket
// are matched by hand in one pass.

namespace {

QRegularExpression compiled(const QString& pattern) {
    QRegularExpression regex = ecmaRegex(pattern);
    // Compile now, once, instead of on first use (which may happen on several threads).
    regex.optimize();
    return regex;
}

// Collects output lines joined by "\n"; a line that is never added leaves no trace.
class LineWriter {
public:
    explicit LineWriter(qsizetype capacity) { m_text.reserve(capacity); }
    void add(QStringView line) {
        if (!m_first)
            m_text += u'\n';
        m_first = false;
        m_text += line;
    }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    bool m_first = true;
};

// Calls `perLine` with every line of `text` (split at "\n") and whether it is a fence line,
// which opens or closes a code block: optional blanks, then three backticks or three tildes.
// Any fence closes any open block; kinds are not paired.
template <typename PerLine> void forEachLine(const QString& text, PerLine&& perLine) {
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const QStringView line = QStringView(text).mid(start, (end < 0 ? text.size() : end) - start);
        qsizetype i = 0;
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        const bool fence = i + 2 < line.size() && (line[i] == u'`' || line[i] == u'~') && line[i + 1] == line[i] &&
                           line[i + 2] == line[i];
        perLine(line, fence);
        if (end < 0)
            break;
        start = end + 1;
    }
}

QString shiftHeadings(const QString& text, int shift) {
    // The rest of the line may not hold a line terminator: headings ending in "\r" stay as they are.
    static const QRegularExpression heading = compiled(QStringLiteral("^(#{1,6})( .*)$"));
    LineWriter out(text.size() + 64);
    bool inFence = false;
    forEachLine(text, [&](QStringView line, bool fence) {
        if (fence)
            inFence = !inFence;
        if (fence || inFence || !line.startsWith(u'#')) {
            out.add(line);
            return;
        }
        const QRegularExpressionMatch match = heading.match(line);
        const int level = match.hasMatch() ? int(match.capturedLength(1)) + shift : 0;
        if (level < 1 || level > 6) {
            out.add(line);
            return;
        }
        QString shifted(level, u'#');
        shifted += match.capturedView(2);
        out.add(shifted);
    });
    return out.take();
}

// The first occurrence of one character at or after a position. Callers ask
// with positions that never decrease, so the answer is kept and each
// character of the line is looked at once per finder.
class NextIndex {
public:
    NextIndex(QStringView text, char16_t target) : m_text(text), m_target(target) {}
    qsizetype from(qsizetype position) {
        if (!m_known || (m_index >= 0 && m_index < position)) {
            m_index = m_text.indexOf(QChar(m_target), position);
            m_known = true;
        }
        return m_index;
    }

private:
    QStringView m_text;
    char16_t m_target;
    qsizetype m_index = -1;
    bool m_known = false;
};

// Replaces, left to right, every `<opener>text]<targetOpen>target<targetClose>` by its
// text, where neither part holds its closing character: the meaning of
// "!\[([^\]]*)\]\([^)]*\)" and its relatives, without rescanning from every '['.
QString replaceBracketed(const QString& line, QStringView opener, char16_t targetOpen, char16_t targetClose) {
    NextIndex textEnd(line, u']');
    NextIndex targetEnd(line, targetClose);
    QString out;
    qsizetype copied = 0;
    qsizetype at = line.indexOf(opener);
    while (at >= 0) {
        const qsizetype textStart = at + opener.size();
        const qsizetype close = textEnd.from(textStart);
        if (close < 0)
            break;
        if (close + 1 < line.size() && line[close + 1] == targetOpen) {
            const qsizetype end = targetEnd.from(close + 2);
            if (end >= 0) {
                out += QStringView(line).mid(copied, at - copied);
                out += QStringView(line).mid(textStart, close - textStart);
                copied = end + 1;
                at = line.indexOf(opener, copied);
                continue;
            }
        }
        at = line.indexOf(opener, at + 1);
    }
    if (copied == 0)
        return line;
    out += QStringView(line).mid(copied);
    return out;
}

// Length of the scheme "https://", "http://" or "mailto:" at `position`, or 0.
qsizetype autolinkSchemeLength(QStringView line, qsizetype position) {
    const QStringView rest = line.mid(position);
    for (const QStringView scheme : {u"https://", u"http://", u"mailto:"}) {
        if (rest.startsWith(scheme))
            return scheme.size();
    }
    return 0;
}

// "<((?:https?://|mailto:)[^>]+)>" replaced by the address, in one pass.
QString replaceAutolinks(const QString& line) {
    NextIndex closing(line, u'>');
    QString out;
    qsizetype copied = 0;
    qsizetype at = line.indexOf(u'<');
    while (at >= 0) {
        const qsizetype scheme = autolinkSchemeLength(line, at + 1);
        if (scheme > 0) {
            const qsizetype bodyStart = at + 1 + scheme;
            const qsizetype end = closing.from(bodyStart);
            if (end > bodyStart) {
                out += QStringView(line).mid(copied, at - copied);
                out += QStringView(line).mid(at + 1, end - at - 1);
                copied = end + 1;
                at = line.indexOf(u'<', copied);
                continue;
            }
        }
        at = line.indexOf(u'<', at + 1);
    }
    if (copied == 0)
        return line;
    out += QStringView(line).mid(copied);
    return out;
}

// How often each markup character occurs in a line. Stripping only ever
// removes characters, so the counts stay an upper bound after each step and
// a step whose pattern needs more of a character than is left can be skipped.
struct MarkupCounts {
    enum Mark { hash, quote, bracket, angle, backtick, star, tilde, underscore, markCount };
    std::array<int, markCount> counts{};

    explicit MarkupCounts(QStringView line) {
        for (const QChar c : line) {
            switch (c.unicode()) {
            case u'#':
                ++counts[hash];
                break;
            case u'>':
                ++counts[quote];
                break;
            case u'[':
                ++counts[bracket];
                break;
            case u'<':
                ++counts[angle];
                break;
            case u'`':
                ++counts[backtick];
                break;
            case u'*':
                ++counts[star];
                break;
            case u'~':
                ++counts[tilde];
                break;
            case u'_':
                ++counts[underscore];
                break;
            default:
                break;
            }
        }
    }
    bool any() const {
        for (const int count : counts) {
            if (count > 0)
                return true;
        }
        return false;
    }
    bool atLeast(Mark mark, int count) const { return counts[mark] >= count; }
};

struct Replacement {
    QRegularExpression pattern;
    MarkupCounts::Mark mark;
    int needed;
};

QString stripLine(QStringView view) {
    static const QRegularExpression headingMarker = compiled(QStringLiteral("^[ \\t]*#{1,6}[ \\t]+"));
    static const QRegularExpression quoteMarkers = compiled(QStringLiteral("^[ \\t]*(?:>[ \\t]?)+"));
    // Inline code, then emphasis from the longest marker down, each replaced by its inner text.
    // The underscore forms need a non-alphanumeric neighbour so snake_case words survive.
    static const std::array<Replacement, 8> inlineReplacements = {{
        {compiled(QStringLiteral("`([^`]+)`")), MarkupCounts::backtick, 2},
        {compiled(QStringLiteral("\\*\\*\\*([^*]+)\\*\\*\\*")), MarkupCounts::star, 6},
        {compiled(QStringLiteral("\\*\\*([^*]+)\\*\\*")), MarkupCounts::star, 4},
        {compiled(QStringLiteral("\\*([^*]+)\\*")), MarkupCounts::star, 2},
        {compiled(QStringLiteral("~~([^~]+)~~")), MarkupCounts::tilde, 4},
        {compiled(QStringLiteral("(?<![A-Za-z0-9])___([^_]+)___(?![A-Za-z0-9])")), MarkupCounts::underscore, 6},
        {compiled(QStringLiteral("(?<![A-Za-z0-9])__([^_]+)__(?![A-Za-z0-9])")), MarkupCounts::underscore, 4},
        {compiled(QStringLiteral("(?<![A-Za-z0-9])_([^_]+)_(?![A-Za-z0-9])")), MarkupCounts::underscore, 2},
    }};

    const MarkupCounts counts(view);
    if (!counts.any())
        return view.toString();

    QString line = view.toString();
    if (counts.atLeast(MarkupCounts::hash, 1)) {
        const QRegularExpressionMatch match = headingMarker.match(line);
        if (match.hasMatch())
            line.remove(0, match.capturedLength(0));
    }
    if (counts.atLeast(MarkupCounts::quote, 1)) {
        const QRegularExpressionMatch match = quoteMarkers.match(line);
        if (match.hasMatch())
            line.remove(0, match.capturedLength(0));
    }
    if (counts.atLeast(MarkupCounts::bracket, 1)) {
        line = replaceBracketed(line, u"![", u'(', u')');
        line = replaceBracketed(line, u"[", u'(', u')');
        line = replaceBracketed(line, u"[", u'[', u']');
    }
    if (counts.atLeast(MarkupCounts::angle, 1))
        line = replaceAutolinks(line);
    for (const Replacement& replacement : inlineReplacements) {
        if (counts.atLeast(replacement.mark, replacement.needed))
            line.replace(replacement.pattern, QStringLiteral("\\1"));
    }
    return line;
}

QString stripMarkdown(const QString& text) {
    LineWriter out(text.size());
    bool inFence = false;
    forEachLine(text, [&](QStringView line, bool fence) {
        if (fence) {
            inFence = !inFence;
            return;
        }
        if (inFence)
            out.add(line);
        else
            out.add(stripLine(line));
    });
    return out.take();
}

} // namespace

const QList<TransformDefinition>& markdownTransforms() {
    static const QList<TransformDefinition> transforms = {
        makeLocalTransform(QStringLiteral("markdown.heading_increase"), QStringLiteral("Increase Heading Level"),
                           QStringLiteral("Add a # to each Markdown heading, e.g. # Title → ## Title (max level 6)"),
                           TransformCategory::markdown,
                           {QStringLiteral("markdown"), QStringLiteral("heading"), QStringLiteral("demote"),
                            QStringLiteral("deeper"), QStringLiteral("h1"), QStringLiteral("h2"),
                            QStringLiteral("pound"), QStringLiteral("hash")},
                           [](const QString& text) { return shiftHeadings(text, +1); }),
        makeLocalTransform(
            QStringLiteral("markdown.heading_decrease"), QStringLiteral("Decrease Heading Level"),
            QStringLiteral("Remove a # from each Markdown heading, e.g. ## Title → # Title (min level 1)"),
            TransformCategory::markdown,
            {QStringLiteral("markdown"), QStringLiteral("heading"), QStringLiteral("promote"),
             QStringLiteral("shallower"), QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("pound"),
             QStringLiteral("hash")},
            [](const QString& text) { return shiftHeadings(text, -1); }),
        makeLocalTransform(QStringLiteral("markdown.strip"), QStringLiteral("Strip Markdown Formatting"),
                           QStringLiteral("Remove Markdown formatting (bold, italic, headings, links, code), leaving "
                                          "plain text"),
                           TransformCategory::markdown,
                           {QStringLiteral("markdown"), QStringLiteral("strip"), QStringLiteral("plain text"),
                            QStringLiteral("remove formatting"), QStringLiteral("unformat")},
                           stripMarkdown),
    };
    return transforms;
}
