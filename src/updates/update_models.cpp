/*
 * Turns a release document into either a LatestRelease or a ReleaseDocumentError. parse decodes
 * the text and hands the object to fromJson, which checks the fields in a fixed order and returns
 * at the first broken rule. A document with several faults therefore reports just one, and a bad
 * version comes before the others.
 */
#include "updates/update_models.h"
#include "core/utils/stored_json.h"

using json = nlohmann::ordered_json;

namespace {

ReleaseDocumentError formatError(const QString& message) {
    return {ReleaseDocumentError::Kind::format, message};
}

ReleaseDocumentError invalid(const QString& message) {
    return {ReleaseDocumentError::Kind::invalid, message};
}

// Reads an optional "text or null" field; a value of any other type is an error.
bool readOptionalText(const json& object, const char* key, std::optional<QString>& out) {
    // A missing key and an explicit null both succeed and leave `out` as it was, which is empty
    // for a new LatestRelease.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

} // namespace

ReleaseDocumentResult LatestRelease::parse(const QString& text) {
    const json decoded = stored_json::parseOrDiscard(text);
    if (decoded.is_discarded())
        return formatError(QStringLiteral("latest.json is not valid JSON."));
    if (!decoded.is_object())
        return formatError(QStringLiteral("latest.json is not a JSON object."));
    return fromJson(decoded);
}

ReleaseDocumentResult LatestRelease::fromJson(const json& object) {
    // fromJson can be called without parse, so it checks this itself; otherwise a JSON array would
    // be reported as lacking a version.
    if (!object.is_object())
        return formatError(QStringLiteral("latest.json is not a JSON object."));

    LatestRelease release;
    const auto version = object.find("version");
    // The order of the tests matters: get<std::string>() throws on a value of another type.
    // Whether the text is a comparable version is not checked here; UpdateService::evaluate finds
    // that out.
    if (version == object.end() || !version->is_string() || version->get<std::string>().empty())
        return formatError(QStringLiteral("latest.json is missing a \"version\" string."));
    release.version = QString::fromStdString(version->get<std::string>());

    const auto downloads = object.find("downloads");
    if (downloads != object.end() && !downloads->is_null()) {
        if (!downloads->is_object())
            return invalid(QStringLiteral("\"downloads\" in latest.json is not an object."));
        // ordered_json iterates in insertion order, which gives the list its document order; the
        // default nlohmann::json would sort the keys.
        for (auto it = downloads->begin(); it != downloads->end(); ++it) {
            if (it->is_string())
                release.downloads.append(
                    {QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>())});
        }
    }

    if (!readOptionalText(object, "released", release.released))
        return invalid(QStringLiteral("\"released\" in latest.json is not a string."));
    if (!readOptionalText(object, "min_supported", release.minSupported))
        return invalid(QStringLiteral("\"min_supported\" in latest.json is not a string."));
    if (!readOptionalText(object, "notes_url", release.notesUrl))
        return invalid(QStringLiteral("\"notes_url\" in latest.json is not a string."));
    return release;
}
