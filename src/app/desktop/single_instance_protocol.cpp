/*
 * Turns requests and answers into single lines and back, for both ends of the socket. Each decoder
 * first passes its line through `lineBody`, which settles length and newline, and then compares
 * the rest with the same constants the encoders write. A line that does not fit gives nothing
 * instead of a partial result, so the caller decides how to respond.
 */
#include "app/desktop/single_instance_protocol.h"

namespace instance_protocol {

namespace {

constexpr QByteArrayView kShow = "show";
constexpr QByteArrayView kPalette = "palette";
constexpr QByteArrayView kApplyPrefix = "apply ";
constexpr QByteArrayView kReloadCommands = "reload-commands";
constexpr QByteArrayView kOk = "ok";
constexpr QByteArrayView kErrorPrefix = "error ";

bool isIdCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' ||
           c == u'-';
}

// The line without its newline; nothing when it has none, has it anywhere
// else or is longer than `limit`.
std::optional<QByteArrayView> lineBody(QByteArrayView line, qsizetype limit) {
    // The limit counts the newline, as `kMaxRequestBytes` and `kMaxAnswerBytes` do; an empty line
    // fails at `endsWith`.
    if (line.size() > limit || !line.endsWith('\n'))
        return std::nullopt;
    const QByteArrayView body = line.chopped(1);
    if (body.contains('\n'))
        return std::nullopt;
    return body;
}

} // namespace

bool isTransformId(QStringView id) {
    if (id.isEmpty() || id.size() > kMaxTransformIdLength)
        return false;
    for (const QChar c : id)
        if (!isIdCharacter(c.unicode()))
            return false;
    return true;
}

QByteArray encodeRequest(const Request& request) {
    switch (request.verb) {
    case Verb::show:
        return kShow.toByteArray() + '\n';
    case Verb::palette:
        return kPalette.toByteArray() + '\n';
    case Verb::apply:
        // The id is not checked here; `decodeRequest` does that at the receiving end.
        return kApplyPrefix.toByteArray() + request.transformId.toLatin1() + '\n';
    case Verb::reloadCommands:
        return kReloadCommands.toByteArray() + '\n';
    }
    return {};
}

std::optional<Request> decodeRequest(QByteArrayView line) {
    const std::optional<QByteArrayView> body = lineBody(line, kMaxRequestBytes);
    if (!body)
        return std::nullopt;
    if (*body == kShow)
        return Request{Verb::show, {}};
    if (*body == kPalette)
        return Request{Verb::palette, {}};
    if (*body == kReloadCommands)
        return Request{Verb::reloadCommands, {}};
    if (body->startsWith(kApplyPrefix)) {
        // Checked byte by byte first: only ASCII may become the id.
        const QByteArrayView id = body->sliced(kApplyPrefix.size());
        // Latin-1 makes exactly one character of each byte, so a byte above 127 becomes a
        // non-ASCII character and `isTransformId` refuses it. An empty id after "apply " fails
        // there too.
        const QString text = QString::fromLatin1(id);
        if (isTransformId(text))
            return Request{Verb::apply, text};
    }
    return std::nullopt;
}

QByteArray acceptedAnswer() {
    return kOk.toByteArray() + '\n';
}

QByteArray refusedAnswer(const QString& reason) {
    QString oneLine = reason;
    for (QChar& c : oneLine)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    // 512 bytes less the 6 of "error " and the newline leave 505 for the reason.
    const qsizetype room = kMaxAnswerBytes - kErrorPrefix.size() - 1;
    QByteArray text = oneLine.toUtf8();
    while (text.size() > room) {
        // Shortens by characters, not bytes, so the UTF-8 is never cut inside a sequence; a
        // surrogate pair goes as a whole. The size is measured again each time because a character
        // takes one to four bytes.
        oneLine.chop(oneLine.size() > 1 && oneLine.back().isLowSurrogate() ? 2 : 1);
        text = oneLine.toUtf8();
    }
    return kErrorPrefix.toByteArray() + text + '\n';
}

std::optional<Answer> decodeAnswer(QByteArrayView line) {
    const std::optional<QByteArrayView> body = lineBody(line, kMaxAnswerBytes);
    if (!body)
        return std::nullopt;
    if (*body == kOk)
        return Answer{true, {}};
    if (body->startsWith(kErrorPrefix))
        return Answer{false, QString::fromUtf8(body->sliced(kErrorPrefix.size()))};
    return std::nullopt;
}

} // namespace instance_protocol
