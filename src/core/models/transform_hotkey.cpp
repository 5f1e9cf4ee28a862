/*
 * Converts hotkey assignments to and from JSON, one at a time and as a stored list. Reading a
 * single assignment is strict and reports an error, while the list reader uses that same function
 * and drops whatever fails. The chord's own format is left to HotkeyChord in both directions.
 */
#include "core/models/transform_hotkey.h"
#include "core/utils/stored_json.h"

using Json = nlohmann::ordered_json;

Json TransformHotkey::toJson() const {
    Json json = Json::object();
    json["transformId"] = transformId.toStdString();
    json["hotKey"] = hotKey.toJson();
    json["skipPreview"] = skipPreview;
    return json;
}

Result<TransformHotkey> TransformHotkey::fromJson(const Json& json) {
    const auto invalid = [] {
        return Result<TransformHotkey>::failure(QStringLiteral("Invalid TransformHotkey JSON"));
    };
    if (!json.is_object())
        return invalid();
    const auto idIt = json.find("transformId");
    const auto hotKeyIt = json.find("hotKey");
    // The order matters: get_ref needs a string value, so presence and type are tested before the
    // emptiness check.
    if (idIt == json.end() || !idIt->is_string() || idIt->get_ref<const std::string&>().empty())
        return invalid();
    if (hotKeyIt == json.end() || !hotKeyIt->is_object())
        return invalid();

    Result<HotkeyChord> chord = HotkeyChord::fromJson(*hotKeyIt);
    if (!chord)
        return Result<TransformHotkey>::failure(QStringLiteral("Invalid TransformHotkey hotKey"));

    // A missing or mistyped flag does not reject the assignment: 1 or "true" simply reads as
    // false.
    const auto skipIt = json.find("skipPreview");
    const bool skipPreview = skipIt != json.end() && skipIt->is_boolean() && skipIt->get<bool>();
    return Result<TransformHotkey>::success(
        TransformHotkey{QString::fromStdString(idIt->get<std::string>()), std::move(chord).value(), skipPreview});
}

QList<TransformHotkey> transformHotkeysFromStoredText(const std::optional<QString>& storedText) {
    QList<TransformHotkey> hotkeys;
    if (!storedText || storedText->isEmpty())
        return hotkeys;
    const QByteArray utf8 = storedText->toUtf8();
    const Json json = stored_json::parseStoredOrDiscard(utf8);
    if (json.is_discarded() || !json.is_array())
        return hotkeys;
    // The survivors keep their order, so a damaged second element out of three leaves the first
    // and third. Storing the returned list again drops the skipped element for good.
    for (const Json& element : json) {
        if (!element.is_object())
            continue;
        Result<TransformHotkey> hotkey = TransformHotkey::fromJson(element);
        if (hotkey)
            hotkeys.append(std::move(hotkey).value());
    }
    return hotkeys;
}

QString transformHotkeysToStoredText(const QList<TransformHotkey>& hotkeys) {
    Json list = Json::array();
    for (const TransformHotkey& hotkey : hotkeys)
        list.push_back(hotkey.toJson());
    // An indent of -1 keeps the text on one line, and non-ASCII characters stay unescaped. With
    // the replace handler, invalid UTF-8 becomes U+FFFD instead of making dump throw.
    return QString::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace));
}
