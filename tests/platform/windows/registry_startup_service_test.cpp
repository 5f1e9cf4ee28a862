/*
 * Runs the launch-at-login service against a registry kept in a map, so a test can plant values or
 * failures and then look at what the service left behind. The fixture gives the fake to the
 * service and keeps a raw pointer to it for that purpose. The service asks for the executable path
 * through a lambda, which lets a test move the program between two calls. Its tasks are run to
 * completion with QCoro::waitFor. Debug messages go into a global list, since a Qt message handler
 * is a plain function that cannot carry a pointer to the fixture.
 */
#include "platform/windows/registry_startup_service.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <map>

namespace {

// The Run key in memory, with switchable failures.
class MemoryRegistry final : public StartupRegistry {
public:
    std::map<std::wstring, std::wstring> values;
    // While set, every lookup answers "not found" together with this text, whatever the map holds.
    std::optional<std::wstring> openError;
    // Shared by setting and deleting, so one assignment makes both kinds of write fail, and the
    // map stays untouched.
    std::optional<std::wstring> writeError;
    // Counts attempts, also those that fail or find nothing to erase.
    int deletes = 0;

    Lookup runValueExists(const std::wstring& name) override {
        if (openError)
            return {false, openError};
        return {values.count(name) > 0, std::nullopt};
    }
    Error setRunValue(const std::wstring& name, const std::wstring& data) override {
        if (writeError)
            return writeError;
        values[name] = data;
        return std::nullopt;
    }
    Error deleteRunValue(const std::wstring& name) override {
        ++deletes;
        if (writeError)
            return writeError;
        // Erasing an absent name does nothing, so deleting a missing value succeeds here.
        values.erase(name);
        return std::nullopt;
    }
};

QStringList g_debugLog;

// Keeps debug messages and drops the other levels, so an empty list says nothing about warnings.
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg)
        g_debugLog.append(message);
}

class RegistryStartupServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_debugLog.clear();
        m_previousHandler = qInstallMessageHandler(captureDebug);
        auto registry = std::make_unique<MemoryRegistry>();
        // Taken before the move: afterwards the service owns the registry, and this pointer is
        // good only as long as m_service lives.
        m_registry = registry.get();
        m_service = std::make_unique<RegistryStartupService>(std::move(registry), [this] { return m_executable; });
    }
    // The handler is process-wide, so the previous one has to come back before other tests run.
    void TearDown() override { qInstallMessageHandler(m_previousHandler); }

    bool isEnabled() { return QCoro::waitFor(m_service->isEnabled()); }
    void setEnabled(bool enabled) { QCoro::waitFor(m_service->setEnabled(enabled)); }

    // The spaces matter: without quotes around the path, the command in the Run key would be
    // ambiguous.
    QString m_executable = QStringLiteral("C:\\Program Files\\Tandry Text\\tandry-text.exe");
    MemoryRegistry* m_registry = nullptr;
    std::unique_ptr<RegistryStartupService> m_service;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(RegistryStartupServiceTest, EnablingTwiceLeavesOneValueWithTheQuotedCommand) {
    EXPECT_FALSE(isEnabled());
    setEnabled(true);
    setEnabled(true);
    ASSERT_EQ(m_registry->values.size(), 1u);
    EXPECT_EQ(m_registry->values.at(L"Tandry Text"),
              L"\"C:\\Program Files\\Tandry Text\\tandry-text.exe\" --autostart");
    EXPECT_TRUE(isEnabled());
    EXPECT_TRUE(QCoro::waitFor(m_service->isSupported()));
    EXPECT_TRUE(g_debugLog.isEmpty()) << g_debugLog.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RegistryStartupServiceTest, DisablingRemovesTheValueAndAMissingValueIsNoError) {
    setEnabled(true);
    setEnabled(false);
    EXPECT_TRUE(m_registry->values.empty());
    EXPECT_FALSE(isEnabled());
    setEnabled(false);
    // The second disable reaches the registry too: the service deletes without relying on the
    // value being there.
    EXPECT_EQ(m_registry->deletes, 2);
    EXPECT_TRUE(g_debugLog.isEmpty()) << g_debugLog.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RegistryStartupServiceTest, ValueFromAnotherInstallationCountsAndIsOverwrittenWithThisPath) {
    m_registry->values[L"Tandry Text"] = L"\"D:\\Old\\tandry-text.exe\" --autostart";
    m_registry->values[L"Other Program"] = L"other.exe";
    // The stored path differs from m_executable, so the answer comes from the value's name and not
    // from its data.
    EXPECT_TRUE(isEnabled());
    m_executable = QStringLiteral("E:\\Moved\\tandry-text.exe");
    setEnabled(true);
    EXPECT_EQ(m_registry->values.at(L"Tandry Text"), L"\"E:\\Moved\\tandry-text.exe\" --autostart");
    EXPECT_EQ(m_registry->values.at(L"Other Program"), L"other.exe");
}

TEST_F(RegistryStartupServiceTest, FailuresAreLoggedWithTheirTextAndNeverThrown) {
    m_registry->openError = L"RegOpenKeyExW: Access is denied. (error 5)";
    EXPECT_FALSE(isEnabled());
    m_registry->writeError = L"RegCreateKeyExW: Access is denied. (error 5)";
    setEnabled(true);
    setEnabled(false);
    // One failed lookup and two failed writes give three entries in call order; a failed delete is
    // reported with the same wording as a failed set.
    EXPECT_EQ(g_debugLog, QStringList({QStringLiteral("[Tandry Text] reading launch-at-login registry failed: "
                                                      "RegOpenKeyExW: Access is denied. (error 5)"),
                                       QStringLiteral("[Tandry Text] writing launch-at-login registry failed: "
                                                      "RegCreateKeyExW: Access is denied. (error 5)"),
                                       QStringLiteral("[Tandry Text] writing launch-at-login registry failed: "
                                                      "RegCreateKeyExW: Access is denied. (error 5)")}));
    EXPECT_TRUE(m_registry->values.empty());
}

TEST_F(RegistryStartupServiceTest, LaunchedAtLoginOnlyWithTheWholeFlag) {
    struct Case {
        QStringList arguments;
        bool expected;
    };
    // The argument must match as a whole and in case, at whatever position after the program name;
    // an empty list is a valid input and gives false.
    const Case cases[] = {
        {{QStringLiteral("tandry-text.exe"), QStringLiteral("--autostart")}, true},
        {{QStringLiteral("tandry-text.exe"), QStringLiteral("--verbose"), QStringLiteral("--autostart")}, true},
        {{QStringLiteral("tandry-text.exe"), QStringLiteral("--autostart=1")}, false},
        {{QStringLiteral("tandry-text.exe"), QStringLiteral("--AUTOSTART")}, false},
        {{QStringLiteral("tandry-text.exe"), QStringLiteral("-autostart")}, false},
        {{QStringLiteral("tandry-text.exe")}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_service->wasLaunchedAtLogin(c.arguments), c.expected) << c.arguments.join(' ').toStdString();
}
