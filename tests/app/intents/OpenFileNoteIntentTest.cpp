/*
 * Checks that a note is opened or revealed only if it is a recent, regular file of a note format,
 * and that a matter opens an empty panel only when a presenter exists and shows no panel yet. The
 * fixture stands in for the desktop: it collects the URLs opened and revealed and the panels asked
 * for, and the tests compare those with the outcomes.
 */
#include "app/intents/OpenFileNoteIntent.h"
#include "app/intents/OpenMatterIntent.h"
#include "app/intents/RevealFileNoteIntent.h"

#include "tests/app/intents/IntentFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

using Kind = QuillaneIntentError::Kind;

TEST(OpenFileNoteIntent, OpensAndRevealsOnlyRecentRegularNoteFiles)
{
    IntentFixture f;
    const QString smith = f.makeMatter();
    // Returns the path so that a file can be made, recorded and named in one expression. The
    // records differ only in id, path and time; even the Markdown file and the script are recorded
    // as "pdf", so the results below turn on the file itself.
    const auto record = [&](const QString &path) {
        RecentNote n;
        n.id = QUuid::createUuid();
        n.fileURL = QUrl::fromLocalFile(path);
        n.noteTypeName = QStringLiteral("File Note");
        n.outputFormat = QStringLiteral("pdf");
        n.createdAt = QDateTime::currentDateTime();
        f.recent.record(n);
        return path;
    };
    // The upper-case extension is deliberate: it must count the same as ".pdf".
    const QString pdf = record(
        f.dir.writeFile(QStringLiteral("Matters/") + IntentFixture::smith + QStringLiteral("/n.PDF"), "%PDF"));
    const QString md = record(
        f.dir.writeFile(QStringLiteral("Matters/") + IntentFixture::smith + QStringLiteral("/n.md"), "#"));
    const QString script = record(
        f.dir.writeFile(QStringLiteral("Matters/") + IntentFixture::smith + QStringLiteral("/run.sh"), "x"));
    // Named like a PDF and recorded as recent, but it leads to the script, so neither its name nor
    // its record may be enough.
    const QString link = smith + QStringLiteral("/link.pdf");
    ASSERT_TRUE(QFile::link(script, link));
    record(link);
    const QString folder = record(
        f.dir.mkdir(QStringLiteral("Matters/") + IntentFixture::smith + QStringLiteral("/dir.pdf")));

    struct Case
    {
        QString note;
        bool opens;
    };
    // The script has the wrong extension, the link leads to a script, the folder is no file
    // despite its name, and other.pdf was never recorded or created.
    const Case cases[] = {
        {pdf, true},   {md, true},      {script, false},
        {link, false}, {folder, false}, {smith + QStringLiteral("/other.pdf"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        // Both lists grow with each call, so they are emptied to let a case see only its own URLs.
        f.opened.clear();
        f.revealed.clear();
        const IntentOutcome opened = OpenFileNoteIntent{c.note}.perform(f.environment());
        const IntentOutcome revealed = RevealFileNoteIntent{c.note}.perform(f.environment());
        EXPECT_EQ(bool(opened), c.opens);
        EXPECT_EQ(bool(revealed), c.opens);
        if (!c.opens) {
            EXPECT_EQ(opened.error().error()->kind(), Kind::noteNotFound);
            EXPECT_TRUE(f.opened.isEmpty());
            EXPECT_TRUE(f.revealed.isEmpty());
        } else {
            EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(c.note)});
            EXPECT_EQ(f.revealed, QList<QUrl>{QUrl::fromLocalFile(c.note)});
        }
    }
}

TEST(OpenMatterIntent, OpensAnEmptyPanelUnlessOneIsOpenOrNoneCanBe)
{
    IntentFixture f;
    const MatterEntity matter = MatterEntity::make(QUrl::fromLocalFile(f.makeMatter()),
                                                   ParsingPattern::PatternType::legal);
    // The extra parentheses keep the macro from taking the comma inside the braces as a separator
    // between its arguments.
    ASSERT_TRUE((OpenMatterIntent{matter, QStringLiteral("tok")}.perform(f.environment())));
    ASSERT_EQ(f.presenter.openings.size(), 1);
    EXPECT_EQ(f.presenter.openings.first().folder, matter.folderURL);
    EXPECT_TRUE(f.presenter.openings.first().prefill.isEmpty());

    f.presenter.panelVisible = true;
    const IntentOutcome busy = OpenMatterIntent{matter, {}}.perform(f.environment());
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().error()->errorDescription(), QStringLiteral("Finish or cancel the open note first."));

    // The panel is still marked visible, so the message expected below also shows that a missing
    // presenter is reported ahead of an open panel.
    f.hasPresenter = false;
    const IntentOutcome none = OpenMatterIntent{matter, {}}.perform(f.environment());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().error()->errorDescription(), QStringLiteral("Quillane couldn't open the note panel."));
    // Still the one opening from the first call: neither refusal reached the presenter.
    EXPECT_EQ(f.presenter.openings.size(), 1);
}

} // namespace
