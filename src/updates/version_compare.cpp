#include "updates/version_compare.h"

namespace {

bool isDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Identifiers of the pre-release and build parts: [0-9A-Za-z-]+.
bool isIdentifier(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

QString withoutLeadingZeros(QStringView digits) {
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    return digits.mid(first).toString();
}

// Both are digit strings without leading zeros: the longer one is larger.
int compareNumbers(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::optional<QStringList> identifiers(QStringView text) {
    QStringList parts;
    for (QStringView part : text.split(u'.')) {
        if (!isIdentifier(part))
            return std::nullopt;
        parts.append(part.toString());
    }
    return parts;
}

int compareIdentifiers(const QString& a, const QString& b) {
    const bool aNumeric = isDigits(a);
    const bool bNumeric = isDigits(b);
    if (aNumeric && bNumeric)
        return compareNumbers(withoutLeadingZeros(a), withoutLeadingZeros(b));
    if (aNumeric != bNumeric)
        return aNumeric ? -1 : 1;                                // numeric identifiers sort before alphanumeric ones
    const int order = QString::compare(a, b, Qt::CaseSensitive); // ASCII order
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text) {
    QStringView rest(text);
    SemanticVersion version;

    const qsizetype plus = rest.indexOf(u'+');
    if (plus >= 0) {
        const auto build = identifiers(rest.mid(plus + 1));
        if (!build)
            return std::nullopt;
        version.build = *build;
        rest = rest.left(plus);
    }
    const qsizetype dash = rest.indexOf(u'-');
    if (dash >= 0) {
        const auto pre = identifiers(rest.mid(dash + 1));
        if (!pre)
            return std::nullopt;
        version.preRelease = *pre;
        rest = rest.left(dash);
    }
    const auto core = rest.split(u'.');
    if (core.size() != 3)
        return std::nullopt;
    for (QStringView part : core) {
        if (!isDigits(part))
            return std::nullopt;
    }
    version.major = withoutLeadingZeros(core[0]);
    version.minor = withoutLeadingZeros(core[1]);
    version.patch = withoutLeadingZeros(core[2]);
    return version;
}

int compareVersions(const SemanticVersion& a, const SemanticVersion& b) {
    for (auto field : {&SemanticVersion::major, &SemanticVersion::minor, &SemanticVersion::patch}) {
        if (const int order = compareNumbers(a.*field, b.*field))
            return order;
    }
    // A version with a pre-release part comes before the same version without one.
    if (a.preRelease.isEmpty() || b.preRelease.isEmpty()) {
        if (a.preRelease.isEmpty() == b.preRelease.isEmpty())
            return 0;
        return a.preRelease.isEmpty() ? 1 : -1;
    }
    const qsizetype common = std::min(a.preRelease.size(), b.preRelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const int order = compareIdentifiers(a.preRelease[i], b.preRelease[i]))
            return order;
    }
    if (a.preRelease.size() == b.preRelease.size())
        return 0;
    return a.preRelease.size() < b.preRelease.size() ? -1 : 1;
}

bool isVersionAfter(const QString& candidate, const std::optional<QString>& reference) {
    const auto parsedCandidate = SemanticVersion::parse(candidate);
    if (!parsedCandidate)
        return false;
    if (!reference || reference->isEmpty())
        return true;
    const auto parsedReference = SemanticVersion::parse(*reference);
    if (!parsedReference)
        return true;
    return compareVersions(*parsedCandidate, *parsedReference) > 0;
}
