/*
 * Converts hotkey chords to and from their stored JSON, renders them as display text and decides
 * whether two chords clash. Reading goes from text to JSON object to chord, and the first member
 * that cannot be understood fails the whole chord, so a half-read one is not handed out. Keys are
 * checked against the key tables on reading, and comparison uses the same tables to bring logical
 * and physical keys to one common form.
 */
#include "core/models/hotkey_chord.h"
#include "core/utils/stored_json.h"

#include <QSet>
#include <QStringList>
#include <QUuid>

using Json = nlohmann::ordered_json;

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A non-negative JSON integer, or none (floats, negatives and other types are
// not key ids).
std::optional<quint64> unsignedMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    // The JSON parser stores non-negative integers as unsigned. The signed branch below covers
    // values that code placed in the object as signed integers.
    if (it->is_number_unsigned())
        return it->get<quint64>();
    if (it->is_number_integer() && it->get<qint64>() >= 0)
        return quint64(it->get<qint64>());
    return std::nullopt;
}

const KeyInfo* keyByStoredName(const Json& object) {
    const auto it = object.find("keyCode");
    if (it == object.end() || !it->is_string())
        return nullptr;
    return keyForName(fromUtf8(it->get<std::string>()));
}

// Tries keyId, then usageCode, then keyCode, and takes the first one the tables know, so an
// unknown keyId still lets a valid usageCode beside it decide.
std::optional<KeyboardKey> readKey(const Json& chord) {
    const auto keyIt = chord.find("key");
    if (keyIt != chord.end() && keyIt->is_object()) {
        if (const auto id = unsignedMember(*keyIt, "keyId"); id && keyForLogicalId(*id))
            return KeyboardKey::logical(*id);
        // The range check has to precede the narrowing cast: 0x100070004 would be cut to
        // 0x00070004 and read as the A key.
        if (const auto usage = unsignedMember(*keyIt, "usageCode"); usage && *usage <= 0xFFFFFFFFu) {
            if (const KeyInfo* info = keyForUsage(quint32(*usage)))
                return KeyboardKey::physical(info->usage);
        }
        if (const KeyInfo* info = keyByStoredName(*keyIt))
            return KeyboardKey::physical(info->usage);
        // A key object that names no known key ends the search here; a top-level keyCode is not
        // consulted.
        return std::nullopt;
    }
    // Chords written before the key became an object named it at the top level.
    if (keyIt == chord.end() || keyIt->is_null()) {
        if (const KeyInfo* info = keyByStoredName(chord))
            return KeyboardKey::physical(info->usage);
    }
    return std::nullopt;
}

QString newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

const KeyInfo* KeyboardKey::info() const {
    if (kind == Kind::logical)
        return keyForLogicalId(code);
    // A code wider than 32 bits cannot be a usage and must not be narrowed into one.
    return code <= 0xFFFFFFFFu ? keyForUsage(quint32(code)) : nullptr;
}

QString hotkeyScopeName(HotkeyScope scope) {
    return scope == HotkeyScope::inapp ? QStringLiteral("inapp") : QStringLiteral("system");
}

std::optional<HotkeyScope> hotkeyScopeFromName(QStringView name) {
    if (name == u"system")
        return HotkeyScope::system;
    if (name == u"inapp")
        return HotkeyScope::inapp;
    return std::nullopt;
}

HotkeyChord HotkeyChord::create(KeyboardKey key, std::optional<QList<HotkeyModifier>> modifiers, HotkeyScope scope) {
    return HotkeyChord{newIdentifier(), key, std::move(modifiers), scope};
}

HotkeyChord HotkeyChord::defaultChord() {
    // The character ',' is 0x2c, the logical id in the comma row of the key table.
    return create(KeyboardKey::logical(','), QList<HotkeyModifier>{HotkeyModifier::control, HotkeyModifier::shift});
}

Json HotkeyChord::toJson() const {
    Json keyObject = Json::object();
    if (key.isLogical())
        keyObject["keyId"] = key.code;
    else
        keyObject["usageCode"] = key.code;

    // Starts as JSON null, so a chord without a modifier list is written as null and one with an
    // empty list as [].
    Json modifierList = nullptr;
    if (modifiers) {
        modifierList = Json::array();
        for (HotkeyModifier modifier : *modifiers)
            modifierList.push_back(hotkeyModifierName(modifier).toStdString());
    }

    // An ordered_json keeps insertion order, so the order of these assignments is the order of the
    // members in the text.
    Json json = Json::object();
    json["identifier"] = identifier.toStdString();
    json["key"] = std::move(keyObject);
    json["modifiers"] = std::move(modifierList);
    json["scope"] = hotkeyScopeName(scope).toStdString();
    return json;
}

QString HotkeyChord::toJsonText() const {
    // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
    // default handler would throw.
    return fromUtf8(toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
}

Result<HotkeyChord> HotkeyChord::fromJson(const Json& json) {
    if (!json.is_object())
        return Result<HotkeyChord>::failure(QStringLiteral("Invalid hotkey JSON"));

    HotkeyChord chord;
    const auto identifierIt = json.find("identifier");
    // Each read of such data makes a new identifier, so two reads of the same text differ under
    // operator== but still match in hotKeyChordEquals.
    if (identifierIt == json.end() || identifierIt->is_null())
        chord.identifier = newIdentifier();
    else if (identifierIt->is_string())
        chord.identifier = fromUtf8(identifierIt->get<std::string>());
    else
        return Result<HotkeyChord>::failure(QStringLiteral("Invalid hotkey identifier"));

    const std::optional<KeyboardKey> key = readKey(json);
    if (!key)
        return Result<HotkeyChord>::failure(QString::fromLatin1(kInvalidKeyboardKeyMessage));
    chord.key = *key;

    const auto modifiersIt = json.find("modifiers");
    if (modifiersIt != json.end() && !modifiersIt->is_null()) {
        if (!modifiersIt->is_array())
            return Result<HotkeyChord>::failure(QStringLiteral("Invalid hotkey modifiers"));
        QList<HotkeyModifier> modifiers;
        for (const Json& item : *modifiersIt) {
            // An item that is not a string becomes an empty name, which matches no modifier and so
            // fails the chord below.
            const QString name = item.is_string() ? fromUtf8(item.get<std::string>()) : QString();
            const std::optional<HotkeyModifier> modifier = hotkeyModifierFromName(name);
            if (!modifier)
                return Result<HotkeyChord>::failure(QStringLiteral("Invalid hotkey modifier: ") + name);
            // Order and repeats are kept as stored, because displayName shows them that way.
            modifiers.append(*modifier);
        }
        chord.modifiers = std::move(modifiers);
    }

    const auto scopeIt = json.find("scope");
    if (scopeIt != json.end() && !scopeIt->is_null()) {
        // As with modifiers, a scope that is not a string turns into an empty name and is refused.
        const QString name = scopeIt->is_string() ? fromUtf8(scopeIt->get<std::string>()) : QString();
        const std::optional<HotkeyScope> scope = hotkeyScopeFromName(name);
        if (!scope)
            return Result<HotkeyChord>::failure(QStringLiteral("Invalid hotkey scope: ") + name);
        chord.scope = *scope;
    }
    return Result<HotkeyChord>::success(std::move(chord));
}

Result<HotkeyChord> HotkeyChord::fromJsonText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const Json json = stored_json::parseStoredOrDiscard(utf8);
    if (json.is_discarded() || !json.is_object())
        return Result<HotkeyChord>::failure(QStringLiteral("Invalid hotkey JSON"));
    return fromJson(json);
}

QString HotkeyChord::displayName() const {
    QStringList parts;
    if (modifiers) {
        for (HotkeyModifier modifier : *modifiers)
            parts.append(hotkeyModifierDisplayName(modifier));
    }
    const KeyInfo* info = key.info();
    parts.append(info ? QString::fromLatin1(info->displayName) : QStringLiteral("Unknown"));
    return parts.join(QLatin1Char('+'));
}

std::optional<QString> canonicalHotkeyKey(const HotkeyChord& chord) {
    if (chord.key.code == 0)
        return std::nullopt;
    // The usage is taken as it is, without a table lookup.
    if (chord.key.isPhysical())
        return QString::number(chord.key.code);
    // Maps a logical key to the usage of its row, so logical comma 0x2c and physical comma
    // 0x00070036 both give "458806".
    if (const KeyInfo* info = keyForLogicalId(chord.key.code))
        return QString::number(info->usage);
    // The prefix keeps a raw logical id from colliding with a usage that has the same number.
    return QStringLiteral("logical:") + QString::number(chord.key.code);
}

bool hotKeyChordEquals(const HotkeyChord& a, const HotkeyChord& b) {
    const auto modifierSet = [](const HotkeyChord& chord) {
        QSet<int> set;
        if (chord.modifiers) {
            for (HotkeyModifier modifier : *chord.modifiers)
                set.insert(int(modifier));
        }
        return set;
    };
    if (modifierSet(a) != modifierSet(b))
        return false;
    const std::optional<QString> keyA = canonicalHotkeyKey(a);
    const std::optional<QString> keyB = canonicalHotkeyKey(b);
    // Two keys without a canonical form do not match, so a chord whose key code is 0 is not even
    // equal to itself.
    return keyA && keyB && *keyA == *keyB;
}
