#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A semantic version: MAJOR.MINOR.PATCH, an optional pre-release part after
// '-' and an optional build part after '+'. Numbers may be arbitrarily long;
// they are compared by value, never converted to a machine integer.
struct SemanticVersion {
    QString major; // decimal digits without leading zeros ("0" for zero)
    QString minor;
    QString patch;
    QStringList preRelease; // dot-separated identifiers, empty when there is none
    QStringList build;

    // None when `text` is not exactly of that form (no trimming, no leading "v", no "1.4").
    static std::optional<SemanticVersion> parse(const QString& text);
};

// Precedence as Semantic Versioning 2.0.0 defines it: negative, zero or
// positive. Build metadata takes no part, so 1.0.0+a and 1.0.0+b are equal.
int compareVersions(const SemanticVersion& a, const SemanticVersion& b);

// True when `candidate` should count as newer than `reference`: an unparsable
// candidate never does; a missing, empty or unparsable reference is passed by
// any parsable candidate.
bool isVersionAfter(const QString& candidate, const std::optional<QString>& reference);
