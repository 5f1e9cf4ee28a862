/*
 * Matches launch arguments against the single autostart flag; the default keepEntryCurrent()
 * completes without doing anything.
 */
#include "platform/startup_service.h"

QString StartupService::autostartFlag() {
    return QStringLiteral("--autostart");
}

bool StartupService::wasLaunchedAtLogin(const QStringList& arguments) const {
    return arguments.contains(autostartFlag(), Qt::CaseSensitive);
}

QCoro::Task<> StartupService::keepEntryCurrent() {
    co_return;
}
