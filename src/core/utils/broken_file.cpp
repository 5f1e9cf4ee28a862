/*
 * Picks a free name stamped with the UTC time and puts the file's content there.
 */
#include "core/utils/broken_file.h"

#include <QDateTime>
#include <QFile>
#include <QLatin1Char>

std::optional<QString> moveBrokenFileAside(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".broken-") + stamp;
    QString target = base;
    for (int n = 2; QFile::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // When only the copy works, the original also stays at its old path.
    if (QFile::rename(path, target) || QFile::copy(path, target))
        return target;
    return std::nullopt;
}
