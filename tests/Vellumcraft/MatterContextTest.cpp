/*
 * Checks the two texts a matter context derives from its folders and optional fields: a display
 * name, and a save location that adds the subfolders below the matter to that name. Both are
 * computed from the URLs and strings given to the constructor, and the folders need not exist on
 * disk.
 */
#include "Vellumcraft/MatterContext.h"

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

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
    // A missing client falls back to the matter folder's name and ignores the type. An empty
    // client is still a client, so the result is empty or starts with the dash.
    const Case cases[] = {
        {QStringLiteral("SMITH John"), QStringLiteral("Estate of"), QStringLiteral("SMITH John \u2013 Estate of")},
        {QStringLiteral("SMITH John"), std::nullopt, QStringLiteral("SMITH John")},
        {std::nullopt, QStringLiteral("Estate of"), QStringLiteral("Smith estate")},
        {QString(), std::nullopt, QString()},
        {QString(), QStringLiteral("Estate of"), QStringLiteral(" \u2013 Estate of")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatterContext(root, save, std::nullopt, c.client, c.type).displayName(), c.expected);

    // The trailing slash must not count as an empty last path part, which would leave the name
    // blank.
    const MatterContext plain(QUrl::fromLocalFile(QStringLiteral("/matters/Smith estate/")), save);
    EXPECT_EQ(plain.displayName(), QStringLiteral("Smith estate"));
    EXPECT_FALSE(plain.matterNumber.has_value());
}

TEST(SaveLocation, NamesTheSubfolderBelowTheMatter)
{
    const QString root = u"/m/013456 - SMITH John - Estate of"_s;
    auto location = [&](const QString &save) {
        return MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(save), u"013456"_s, u"SMITH John"_s,
                             u"Estate of"_s)
            .saveLocationText();
    };
    const QString name = u"SMITH John \u2013 Estate of"_s;
    EXPECT_EQ(location(root), name);
    EXPECT_EQ(location(root + u"/"_s), name);
    // The ".." cancels Correspondence, so this is the matter folder itself and adds nothing.
    EXPECT_EQ(location(root + u"/Correspondence/.."_s), name);
    EXPECT_EQ(location(root + u"/Correspondence"_s), name + u" \u203A Correspondence"_s);
    EXPECT_EQ(location(root + u"/Correspondence/2026"_s), name + u" \u203A Correspondence \u203A 2026"_s);
    // Outside the matter folder, just the last path part is added.
    EXPECT_EQ(location(u"/m/Other"_s), name + u" \u203A Other"_s);
    // A sibling whose name merely starts with the matter folder's name is outside it.
    EXPECT_EQ(location(root + u" (old)/Letters"_s), name + u" \u203A Letters"_s);
}
