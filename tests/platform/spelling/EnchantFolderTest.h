#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each test has its own enchant folder (personal word lists, user dictionaries) in the test's home.
class EnchantFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qputenv("ENCHANT_CONFIG_DIR", config.path().toUtf8());
    }
    void TearDown() override { qunsetenv("ENCHANT_CONFIG_DIR"); }

    QString personalList(const QString &language) const { return config.filePath(language + ".dic"); }

    QTemporaryDir config{QDir::home().filePath("enchant-XXXXXX")};
};
