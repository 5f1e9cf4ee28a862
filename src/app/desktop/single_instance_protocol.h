#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// What a later start of the program and the `palette` and `apply` commands
// say to the running instance over its local socket: one request line per
// connection, answered by one line.
//   show         show the full window
//   palette      capture the selection of the window in front, open the palette
//   apply ID     capture the selection and run transform ID, as its hotkey does
//   reload-commands  the user's own commands changed in the preference file
// The answer is "ok", or "error " and the reason. Anything else is refused.
namespace instance_protocol {

enum class Verb { show, palette, apply, reloadCommands };

struct Request {
    Verb verb = Verb::show;
    // The transform of `apply`; empty otherwise.
    QString transformId;

    bool operator==(const Request&) const = default;
};

struct Answer {
    bool accepted = false;
    // The instance's reason when it refused.
    QString reason;
};

// The longest transform id the channel carries.
inline constexpr qsizetype kMaxTransformIdLength = 128;
// The longest request line, its newline included: "apply " and the longest id.
inline constexpr qsizetype kMaxRequestBytes = 6 + kMaxTransformIdLength + 1;
// The longest answer line, its newline included.
inline constexpr qsizetype kMaxAnswerBytes = 512;

// 1 to 128 ASCII letters, digits, '.', '_' and '-': every built-in id and
// every preset id the application makes.
bool isTransformId(QStringView id);

// The line of a request, its newline included.
QByteArray encodeRequest(const Request& request);
// The request of one line (its newline included); nothing for a line that is
// too long, has no newline, names an unknown verb or an id of other characters.
std::optional<Request> decodeRequest(QByteArrayView line);

QByteArray acceptedAnswer();
// "error " and the reason on one line: line breaks and control characters
// become spaces and the whole line stays within kMaxAnswerBytes.
QByteArray refusedAnswer(const QString& reason);
// The answer of one line (its newline included); nothing for anything else.
std::optional<Answer> decodeAnswer(QByteArrayView line);

} // namespace instance_protocol
