/*
 * Derives a PDF's title, subject, keywords and author from a note and its matter context, or takes
 * them ready-made from the caller. The note-based constructor reads the note once and keeps no
 * reference to it, so later edits to the note do not show here. Optional parts that are missing
 * drop out together with their separator.
 */
#include "Vellumcraft/pdf/PDFMetadata.h"

#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/pdf/TrimmedText.h"

namespace quillane {

namespace {

const QString kSeparator = QStringLiteral(" \u2013 ");

} // namespace

PDFMetadata::PDFMetadata(QString title, std::optional<QString> author, std::optional<QString> subject,
                         QStringList keywords, QString creator)
    : title(std::move(title))
    , author(std::move(author))
    , subject(std::move(subject))
    , keywords(std::move(keywords))
    , creator(std::move(creator))
{
}

PDFMetadata::PDFMetadata(const FileNote &note, const QStringList &extraKeywords, const QString &creator_)
    : creator(creator_)
{
    const MatterContext &context = note.context;
    const QString typeName = note.typeName();

    QStringList titleParts{typeName};
    // A matter type reaches the title only alongside a client name; without a client, the folder
    // name stands in for both.
    if (context.clientName) {
        QString party = *context.clientName;
        if (context.matterType)
            party += kSeparator + *context.matterType;
        titleParts.append(party);
    } else {
        titleParts.append(context.matterFolderName());
    }
    if (auto description = trimmedNonEmpty(note.noteDescription))
        titleParts.append(*description);
    title = titleParts.join(kSeparator);

    QStringList subjectParts;
    for (const auto &part : {context.matterNumber, context.clientName, context.matterType}) {
        if (auto t = trimmedNonEmpty(part))
            subjectParts.append(*t);
    }
    // Number "013456" and client "SMITH John" with no type give "013456 – SMITH John"; the folder
    // name is used only when all three are missing.
    subject = subjectParts.isEmpty() ? context.matterFolderName() : subjectParts.join(kSeparator);

    QList<std::optional<QString>> candidates{typeName, context.matterNumber, context.clientName, context.matterType};
    if (note.isAmended())
        candidates.append(QStringLiteral("amended"));
    for (const QString &extra : extraKeywords)
        candidates.append(extra);
    QStringList folded;
    // Order matters: of "Will" and a later "will", only "Will" is kept, so extra keywords never
    // displace the note's own spelling.
    for (const auto &candidate : candidates) {
        const auto keyword = trimmedNonEmpty(candidate);
        if (!keyword)
            continue;
        const QString lower = keyword->toLower();
        if (folded.contains(lower))
            continue;
        folded.append(lower);
        keywords.append(*keyword);
    }

    author = trimmedNonEmpty(note.author);
}

} // namespace quillane
