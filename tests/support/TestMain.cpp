#include "platform/core/EnglishPluralForms.h"

#include <QApplication>

#include <gtest/gtest.h>

// Tests run with their own application name, so any settings they write land in a test domain.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    quillane::EnglishPluralForms::install();
    QCoreApplication::setOrganizationName(QStringLiteral("quillane-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("quillane-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
