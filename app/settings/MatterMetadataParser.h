#pragma once

#include "app/settings/ParsingPattern.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// Reads a matter folder's name ("013456 - SMITH John - Estate of") into a matter number, a client
// name and a matter type by the rule of a pattern. Pure functions: safe on any thread, and every
// input (any Unicode, any length) gives a result.
class MatterMetadataParser
{
public:
    MatterMetadataParser() = delete;

    struct ParseResult
    {
        std::optional<QString> matterNumber;
        std::optional<QString> clientName;
        std::optional<QString> matterType;

        bool operator==(const ParseResult &) const = default;
    };

    static ParseResult parse(const QString &name, ParsingPattern::PatternType pattern);
    // Whether a name read into this matter number and client name counts as a matter's name; the
    // matter type never counts.
    static bool isRecognised(const std::optional<QString> &matterNumber, const std::optional<QString> &clientName,
                             ParsingPattern::PatternType pattern);

    // The steps of parse(), also used on their own.
    // Hyphen-like dashes become "-", no-break spaces " " (single-code-point characters only).
    static QString normalizeSeparators(const QString &text);
    // Cut at every " - ", trimmed of blanks and tabs, empty pieces dropped.
    static QStringList splitComponents(const QString &text);
    // The run of at least three ASCII digits that starts the trimmed text.
    static std::optional<QString> leadingMatterNumber(const QString &text);
    // The trimmed text when it holds an ASCII digit anywhere.
    static std::optional<QString> referenceIfHasDigit(const QString &text);
    static ParseResult parseLegal(const QString &name);
    static ParseResult parseTwoPart(const QString &name);
    static ParseResult parseThreePart(const QString &name);

    // " - ": the separator between a folder name's parts.
    static QString separator() { return QStringLiteral(" - "); }
};

} // namespace quillane
