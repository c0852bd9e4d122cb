// Feeds arbitrary text to the "quillane" link classifier as if another program had handed it over.
// Whatever the text, a link may only ever open a note for an existing folder inside the matters
// folder, or serve the one pending helper request.
#include "app/requests/FolderURL.h"
#include "app/requests/URLHandler.h"
#include "fuzz/FuzzCheck.h"
#include "platform/core/Clock.h"
#include "platform/core/FileSystem.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

using namespace quillane;

namespace {

struct Fixture
{
    FakeClock clock;
    FakePreferenceStore group;
    QString matters = QDir::cleanPath(QDir::tempPath());
    NoteRequest pending{QStringLiteral("/"), clock.now(),
                        QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")), std::nullopt};
    URLHandler handler{&group, [this] { return matters; }, [] { return ParsingPattern::PatternType::legal; }, clock,
                       FileSystem::real()};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture *f = new Fixture;
    f->group.setData(NoteRequest::pendingKey(), f->pending.encoded());

    int opened = 0;
    int served = 0;
    f->handler.configure([&](const QUrl &, const std::optional<QUuid> &) { ++opened; },
                         [&](const NoteRequest &r) {
                             check(r == f->pending);
                             ++served;
                         });

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const URLHandler::Outcome outcome = f->handler.classify(text);
    switch (outcome.kind) {
    case URLHandler::Outcome::Kind::newNote: {
        const QString path = outcome.folder.toLocalFile();
        check(FolderURL::isAcceptableFolderPath(path));
        check(FolderURL::canonicalExistingFolder(path).has_value());
        check(FolderURL::isContained(outcome.folder, QUrl::fromLocalFile(f->matters)));
        break;
    }
    case URLHandler::Outcome::Kind::extensionRequest:
        check(outcome.requestID == f->pending.requestID);
        break;
    case URLHandler::Outcome::Kind::rejected:
    case URLHandler::Outcome::Kind::unknownMatter:
    case URLHandler::Outcome::Kind::folderNameRefused:
    case URLHandler::Outcome::Kind::folderNotAnswering:
        break;
    }
    if (const auto url = URLHandler::parse(text)) {
        f->handler.dispatch(outcome, *url);
        // Served once at most: the request is used up by being served.
        f->handler.dispatch(outcome, *url);
        check(served <= 1);
        check(opened <= 2);
    }
    return 0;
}
