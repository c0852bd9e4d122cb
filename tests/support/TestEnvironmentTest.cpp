#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

// The test environment must never point at the user's real home folder.
TEST(TestEnvironment, ConfigFolderIsPrivateToTheTest)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(config.contains(QStringLiteral("test-home"))) << config.toStdString();
}
