#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <variant>

// Why a release document could not be used. `format` covers text that is not
// JSON, not an object, or has no usable "version"; `invalid` covers every
// other rule of the document (an optional field of the wrong type).
struct ReleaseDocumentError {
    enum class Kind { format, invalid };
    Kind kind = Kind::format;
    QString message;

    bool operator==(const ReleaseDocumentError&) const = default;
};

struct LatestRelease;
using ReleaseDocumentResult = std::variant<LatestRelease, ReleaseDocumentError>;

// The maker's release document ("latest.json"). Only `version` steers this
// program; the rest is read so a broken document is noticed.
struct LatestRelease {
    QString version;
    // Platform name -> download address, in document order; entries whose value is not text are left out.
    QList<std::pair<QString, QString>> downloads;
    std::optional<QString> released;
    std::optional<QString> minSupported;
    std::optional<QString> notesUrl;

    bool operator==(const LatestRelease&) const = default;

    // Decodes JSON text; never throws.
    static ReleaseDocumentResult parse(const QString& text);
    static ReleaseDocumentResult fromJson(const nlohmann::ordered_json& json);
};

// The four outcomes of an update check.
struct UpdateAvailable {
    LatestRelease release;
    bool operator==(const UpdateAvailable&) const = default;
};
struct UpdateUpToDate {
    QString currentVersion;
    bool operator==(const UpdateUpToDate&) const = default;
};
struct UpdateAheadOfLatest {
    QString currentVersion;
    LatestRelease release;
    bool operator==(const UpdateAheadOfLatest&) const = default;
};
struct UpdateCheckFailed {
    QString message; // shown to the user as it stands
    bool operator==(const UpdateCheckFailed&) const = default;
};

using UpdateStatus = std::variant<UpdateAvailable, UpdateUpToDate, UpdateAheadOfLatest, UpdateCheckFailed>;
