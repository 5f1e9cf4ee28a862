#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test process gets its own throw-away profile so no test can touch the
// user's real configuration, data or cache folders.
int main(int argc, char** argv) {
    QTemporaryDir profile;
    qputenv("XDG_CONFIG_HOME", (profile.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (profile.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (profile.path() + "/cache").toUtf8());
    qputenv("TANDRY_TEST_PROFILE", profile.path().toUtf8());

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tandry-text"));
    QCoreApplication::setOrganizationName(QString());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
