#include "platform/core/PreferenceFileStore.h"

#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillane;

namespace {

int mode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

TEST(PreferenceFileStore, MakesAPrivateFolderAndFile)
{
    testsupport::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("quillane"));
    PreferenceFileStore store(folder, QStringLiteral("app"));
    store.setString(QStringLiteral("grantedMattersFolderPath"), QStringLiteral("/home/jo/Clients"));

    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(store.filePath()), 0600);
}

TEST(PreferenceFileStore, DamagedFileKeepsWhatReadsAndIsLeftAloneUntilAWrite)
{
    struct Case
    {
        const char *name;
        QByteArray contents;
        PreferenceMap readable;
    };
    const PreferenceMap none;
    const Case cases[] = {
        {"empty", "", none},
        {"not JSON", "firmName = Acme", none},
        {"truncated", R"({"firmName":{"string":"Acme"},"billingUnitMinutes":{"integ)", none},
        {"a list, not an object", R"([1,2,3])", none},
        {"values of the wrong shape",
         R"({"firmName":{"string":"Acme"},"a":{"integer":"6"},"b":7,"c":{"string":1,"bool":true},)"
         R"("d":{"data":"***"},"e":{"integer":1.5},"f":{"real":2},"g":{"bool":false}})",
         {{QStringLiteral("firmName"), QStringLiteral("Acme")},
          {QStringLiteral("f"), 2.0},
          {QStringLiteral("g"), false}}},
    };
    auto readFile = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString folder = dir.filePath(QStringLiteral("quillane"));
        const QString path = dir.writeFile(QStringLiteral("quillane/app.json"), c.contents);
        {
            PreferenceFileStore store(folder, QStringLiteral("app"));
            EXPECT_EQ(store.storedValues(), c.readable);
            // Neither fallbacks nor writes of what is already stored touch the file.
            store.registerDefaults({{QStringLiteral("x"), true}});
            for (auto it = c.readable.constBegin(); it != c.readable.constEnd(); ++it)
                store.setValue(it.key(), it.value());
        }
        EXPECT_EQ(readFile(path), c.contents);

        // A real change rewrites the file, keeping the good values.
        PreferenceFileStore(folder, QStringLiteral("app")).setInteger(QStringLiteral("billingUnitMinutes"), 15);
        PreferenceMap expected = c.readable;
        expected.insert(QStringLiteral("billingUnitMinutes"), qint64(15));
        EXPECT_EQ(PreferenceFileStore(folder, QStringLiteral("app")).storedValues(), expected);
    }
    // What could not be read stays in the file for whichever version wrote it.
    testsupport::TempDir dir;
    const QString path = dir.writeFile(QStringLiteral("quillane/app.json"), R"({"future":{"date":"2030"}})");
    PreferenceFileStore(dir.filePath(QStringLiteral("quillane")), QStringLiteral("app")).setBool(QStringLiteral("a"), true);
    EXPECT_TRUE(readFile(path).contains("2030"));
}

} // namespace
