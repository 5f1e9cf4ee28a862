/*
 * Turns launch at login on and off by writing or deleting one value under the per-user Run key,
 * and reports it as on when that value exists. Nothing is cached here, so the registry itself is
 * the only record of the setting. Registry errors end in the debug log: a failed read answers
 * false, and a failed write finishes like a successful one.
 */
#include "platform/windows/registry_startup_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace {

void logWriteFailure(const std::wstring& error) {
    qDebug().noquote() << QStringLiteral("[Tandry Text] writing launch-at-login registry failed: ") +
                              QString::fromStdWString(error);
}

void logReadFailure(const std::wstring& error) {
    qDebug().noquote() << QStringLiteral("[Tandry Text] reading launch-at-login registry failed: ") +
                              QString::fromStdWString(error);
}

} // namespace

RegistryStartupService::RegistryStartupService(std::unique_ptr<StartupRegistry> registry,
                                               std::function<QString()> executablePath)
    : m_registry(std::move(registry)), m_executablePath(std::move(executablePath)) {
    // Calling an empty std::function throws std::bad_function_call, so the default goes in here
    // and setEnabled can call the member unchecked.
    if (!m_executablePath)
        m_executablePath = [] { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); };
}

QString RegistryStartupService::valueName() {
    return QStringLiteral("Tandry Text");
}

QString RegistryStartupService::commandFor(const QString& executablePath) {
    // The quotes keep a path with spaces together as one argument when the command line is split.
    return QLatin1Char('"') + executablePath + QStringLiteral("\" ") + autostartFlag();
}

QCoro::Task<bool> RegistryStartupService::isSupported() {
    co_return true;
}

QCoro::Task<bool> RegistryStartupService::isEnabled() {
    const StartupRegistry::Lookup lookup = m_registry->runValueExists(valueName().toStdWString());
    if (lookup.error) {
        logReadFailure(*lookup.error);
        co_return false;
    }
    // Only the presence of the value counts: an entry holding a different path still reads as
    // enabled.
    co_return lookup.exists;
}

QCoro::Task<> RegistryStartupService::setEnabled(bool enabled) {
    const std::wstring name = valueName().toStdWString();
    // The path is taken now, not at start-up, so that an entry written after the
    // program was moved points at where it runs from.
    const StartupRegistry::Error error =
        enabled ? m_registry->setRunValue(name, commandFor(m_executablePath()).toStdWString())
                : m_registry->deleteRunValue(name);
    if (error)
        logWriteFailure(*error);
    co_return;
}
