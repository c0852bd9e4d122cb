/*
 * Checks the rules for folder paths: whether one folder lies inside another, which folder a
 * pointed-at item stands for, and which path texts are accepted at all. Containment is tried first
 * on paths that do not exist, then on a temporary tree with symbolic links, where the real
 * location decides.
 */
#include "app/requests/FolderURL.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

QUrl file(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

TEST(FolderURL, ContainmentByStandardisedPath)
{
    // None of these exist, so only the path texts decide.
    struct Case
    {
        const char *child;
        const char *parent;
        bool contained;
    };
    // Whole path components are compared once the dots are worked out: /M/A/B/../C becomes /M/A/C
    // and is inside, while /M/A/../X becomes /M/X and is not. /M/AB merely begins like /M/A, so it
    // is outside. Case matters, and a folder contains itself.
    const Case cases[] = {
        {"/M/A/B", "/M/A/", true},       {"/M/A", "/M/A", true},       {"/M/A/", "/M/A", true},
        {"/M/./A/B", "/M/A", true},      {"/M/AB", "/M/A", false},     {"/Matters2/Smith", "/Matters", false},
        {"/m/a/b", "/M/A", false},       {"/M/A/../X", "/M/A", false}, {"/M/A/B/../C", "/M/A", true},
        {"/anything/at/all", "/", true}, {"/", "/M", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FolderURL::isContained(file(c.child), file(c.parent)), c.contained) << c.child << " in " << c.parent;
    // A URL that is not a local file is refused even against the root, which contains any absolute
    // local path.
    EXPECT_FALSE(FolderURL::isContained(QUrl("https://example.com/M/A"), file("/")));
}

TEST(FolderURL, LinkInsideTheParentCannotLeadOut)
{
    testsupport::TempDir dir;
    const QString matters = dir.mkdir("Matters");
    const QString outside = dir.mkdir("Elsewhere/Secret");
    dir.mkdir("Matters/Real");
    ASSERT_TRUE(QFile::link(outside, matters + "/Escape"));
    ASSERT_TRUE(QFile::link(matters + "/Real", dir.path() + "/Shortcut"));

    EXPECT_TRUE(FolderURL::isContained(file(matters + "/Real"), file(matters)));
    // By its text this path is inside Matters, but the link leads to Elsewhere/Secret, and that
    // decides.
    EXPECT_FALSE(FolderURL::isContained(file(matters + "/Escape"), file(matters)));
    // Reached through a link, a folder of the matters folder is still inside it, either way round.
    ASSERT_TRUE(QFile::link(matters, dir.path() + "/MattersLink"));
    EXPECT_TRUE(FolderURL::isContained(file(dir.path() + "/MattersLink/Real"), file(matters)));
    EXPECT_TRUE(FolderURL::isContained(file(matters + "/Real"), file(dir.path() + "/MattersLink")));
    // Two links in a row: the first leads into Matters, the second out again, so following only
    // the first would give the wrong answer.
    EXPECT_FALSE(FolderURL::isContained(file(dir.path() + "/MattersLink/Escape"), file(matters)));
}

TEST(FolderURL, ResolvedFolderOfWhatWasPointedAt)
{
    testsupport::TempDir dir;
    const QString folder = dir.mkdir("M/A");
    dir.writeFile("M/A/letter.pdf", "x");
    EXPECT_EQ(FolderURL::resolvedFolder(file(folder + "/letter.pdf")), file(folder));
    EXPECT_EQ(FolderURL::resolvedFolder(file(folder)), file(folder));
    // What is not there is not taken for the folder above it: the caller finds it missing and says so.
    EXPECT_EQ(FolderURL::resolvedFolder(file(folder + "/gone.txt")), file(folder + "/gone.txt"));
    EXPECT_EQ(FolderURL::resolvedFolder(file(folder + "/gone/")), file(folder + "/gone/"));
    EXPECT_EQ(FolderURL::resolvedFolder(file(folder + "/-")), file(folder + "/-"));
}

TEST(FolderURL, OutsidePathsMustBeAbsoluteAndPlain)
{
    EXPECT_TRUE(FolderURL::isAcceptableFolderPath("/home/ann/Matters/013456 - SMITH John — Estate"));
    // The tilde is not expanded, so that path counts as relative. The length of 7 is needed to
    // carry the null character and the x after it; without it the text would end at /tmp/ and the
    // case would test nothing.
    for (const QString &bad : {QString("Matters/A"), QString(""), QString("~/Matters"), QString("/tmp/a\tb"),
                               QString::fromUtf16(u"/tmp/\u0000x", 7), QString("/tmp/\u0085")})
        EXPECT_FALSE(FolderURL::isAcceptableFolderPath(bad)) << qPrintable(bad);

    testsupport::TempDir dir;
    const QString real = dir.mkdir("A");
    ASSERT_TRUE(QFile::link(real, dir.path() + "/L"));
    dir.writeFile("f.txt", "");
    // The result has both the link and the dot resolved. The expected side is canonical too, as
    // the temporary folder may itself be reached through a link.
    EXPECT_EQ(FolderURL::canonicalExistingFolder(dir.path() + "/L/."), QFileInfo(real).canonicalFilePath());
    EXPECT_FALSE(FolderURL::canonicalExistingFolder(dir.path() + "/f.txt"));
    EXPECT_FALSE(FolderURL::canonicalExistingFolder(dir.path() + "/missing"));
    // A name of 10,000 characters is beyond what common file systems allow, so the failed lookup
    // must give no folder.
    EXPECT_FALSE(FolderURL::canonicalExistingFolder("/" + QString(10'000, 'a')));
}

} // namespace
