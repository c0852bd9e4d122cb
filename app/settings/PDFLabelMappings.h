#pragma once

#include <QString>

namespace quillane {

// The ten labels an industry profile gives a note: the eight header rows, then the headings of
// the people present and of the other party of a call. An empty label leaves its row out. Built by
// name: ten texts in a row are too easy to put in the wrong place.
struct PDFLabelMappings
{
    QString referenceNumberLabel{};
    QString primaryNameLabel{};
    QString secondaryNameLabel{};
    QString categoryLabel{};
    QString dateLabel{};
    QString authorLabel{};
    QString telephoneLabel{};
    QString durationLabel{};
    QString attendeesLabel{};
    QString callWithLabel{};

    bool operator==(const PDFLabelMappings &) const = default;
};

} // namespace quillane
