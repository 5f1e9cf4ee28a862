/*
 * Turns strings and string lists into GVariant text and reads such text back. Writing builds the
 * text in one pass; reading moves a GVariantReader forward through it, each step either consuming
 * what it recognises or reporting failure. The two parse functions then insist that nothing but
 * spaces is left, so a malformed or partly read text gives no value instead of a partial one.
 */
#include "platform/gnome/gvariant_text.h"

namespace {

// A cursor over the text with the small grammar the two readers need.
class GVariantReader {
public:
    // Holds only a view, so the text must outlive the reader.
    explicit GVariantReader(QStringView text) : m_text(text) {}

    void skipSpaces() {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    // Moves the cursor only on a match, so a failed take can be followed by trying another token,
    // as the array reader does with ] and then a comma.
    bool take(QStringView expected) {
        if (!m_text.mid(m_at).startsWith(expected))
            return false;
        m_at += expected.size();
        return true;
    }

    // Returns the unescaped content and leaves the cursor just past the closing quote. After a
    // failure the cursor may stand anywhere inside the text, so callers give up then.
    std::optional<QString> string() {
        if (atEnd() || (m_text[m_at] != u'\'' && m_text[m_at] != u'"'))
            return std::nullopt;
        // The opening quote decides which one ends the string; the other kind is plain content, so
        // "it's" reads as it's.
        const QChar quote = m_text[m_at++];
        QString value;
        while (m_at < m_text.size()) {
            const QChar c = m_text[m_at++];
            if (c == quote)
                return value;
            if (c != u'\\') {
                value.append(c);
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const QChar escaped = m_text[m_at++];
            switch (escaped.unicode()) {
            case 'a':
                value.append(u'\a');
                break;
            case 'b':
                value.append(u'\b');
                break;
            case 'f':
                value.append(u'\f');
                break;
            case 'n':
                value.append(u'\n');
                break;
            case 'r':
                value.append(u'\r');
                break;
            case 't':
                value.append(u'\t');
                break;
            case 'v':
                value.append(u'\v');
                break;
            case 'u':
            case 'U': {
                const int digits = escaped == u'u' ? 4 : 8;
                // Checked first because mid() would silently hand back fewer digits at the end of
                // the text.
                if (m_at + digits > m_text.size())
                    return std::nullopt;
                bool ok = false;
                const uint codePoint = m_text.mid(m_at, digits).toUInt(&ok, 16);
                // Code points above 0x10FFFF do not exist in Unicode; only the eight-digit form
                // can reach them.
                if (!ok || codePoint > 0x10FFFF)
                    return std::nullopt;
                m_at += digits;
                const char32_t point = codePoint;
                value.append(QString::fromUcs4(&point, 1));
                break;
            }
            default:
                // Quotes, the backslash and anything else stand for themselves.
                value.append(escaped);
            }
        }
        return std::nullopt; // no closing quote
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

QString gvariantStringText(const QString& value) {
    QString text;
    text.reserve(value.size() + 2);
    text.append(u'\'');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            text.append(QStringLiteral("\\\\"));
            break;
        case '\'':
            text.append(QStringLiteral("\\'"));
            break;
        case '\n':
            text.append(QStringLiteral("\\n"));
            break;
        case '\r':
            text.append(QStringLiteral("\\r"));
            break;
        case '\t':
            text.append(QStringLiteral("\\t"));
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                text.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            else
                text.append(c);
        }
    }
    text.append(u'\'');
    return text;
}

QString gvariantStringArrayText(const QStringList& values) {
    if (values.isEmpty())
        return QStringLiteral("@as []");
    QStringList items;
    for (const QString& value : values)
        items.append(gvariantStringText(value));
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

std::optional<QString> parseGVariantString(QStringView text) {
    GVariantReader reader(text);
    reader.skipSpaces();
    std::optional<QString> value = reader.string();
    reader.skipSpaces();
    if (!value || !reader.atEnd())
        return std::nullopt;
    return value;
}

std::optional<QStringList> parseGVariantStringArray(QStringView text) {
    GVariantReader reader(text);
    reader.skipSpaces();
    if (reader.take(u"@as")) {
        reader.skipSpaces();
    }
    if (!reader.take(u"["))
        return std::nullopt;
    QStringList values;
    reader.skipSpaces();
    // The empty array is settled here, because inside the loop a string must follow; so [] is
    // accepted while ['a',] is refused.
    if (!reader.take(u"]")) {
        while (true) {
            reader.skipSpaces();
            std::optional<QString> value = reader.string();
            if (!value)
                return std::nullopt;
            values.append(*value);
            reader.skipSpaces();
            if (reader.take(u"]"))
                break;
            if (!reader.take(u","))
                return std::nullopt;
        }
    }
    reader.skipSpaces();
    if (!reader.atEnd())
        return std::nullopt;
    return values;
}
