#include "Vellumcraft/MatterContext.h"

#include <gtest/gtest.h>

using namespace quillane;

TEST(MatterContext, displayName)
{
    const QUrl root = QUrl::fromLocalFile(QStringLiteral("/matters/Smith estate"));
    const QUrl save = QUrl::fromLocalFile(QStringLiteral("/matters/Smith estate/Correspondence"));
    struct Case
    {
        std::optional<QString> client;
        std::optional<QString> type;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("SMITH John"), QStringLiteral("Estate of"), QStringLiteral("SMITH John \u2013 Estate of")},
        {QStringLiteral("SMITH John"), std::nullopt, QStringLiteral("SMITH John")},
        {std::nullopt, QStringLiteral("Estate of"), QStringLiteral("Smith estate")},
        {QString(), std::nullopt, QString()},
        {QString(), QStringLiteral("Estate of"), QStringLiteral(" \u2013 Estate of")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatterContext(root, save, std::nullopt, c.client, c.type).displayName(), c.expected);

    const MatterContext plain(QUrl::fromLocalFile(QStringLiteral("/matters/Smith estate/")), save);
    EXPECT_EQ(plain.displayName(), QStringLiteral("Smith estate"));
    EXPECT_FALSE(plain.matterNumber.has_value());
}
