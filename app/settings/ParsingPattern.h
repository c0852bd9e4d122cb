#pragma once

#include "Vellumcraft/StoredEnum.h"

#include <QString>

#include <optional>

namespace quillane {

// The parts a profile's pattern reads from its example folder name.
struct ParseExample
{
    std::optional<QString> referenceNumber;
    std::optional<QString> primaryName;
    std::optional<QString> category;

    bool operator==(const ParseExample &) const = default;
};

// A profile's folder-name pattern, with an example for the settings window.
struct ParsingPattern
{
    // Which folder-name rule the parser applies.
    class PatternType : public StoredEnum<PatternType>
    {
    public:
        enum Value : quint8 { legal, medical, realEstate, accounting, generic, simple };
        static constexpr EnumCase<Value> cases[] = {{legal, "legal"},           {medical, "medical"},
                                                    {realEstate, "realEstate"}, {accounting, "accounting"},
                                                    {generic, "generic"},       {simple, "simple"}};

        constexpr PatternType(Value v = legal) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value;
    };

    PatternType patternType;
    QString description;  // e.g. "Matter Number - Client Name - Matter Type"
    QString exampleInput; // an example folder name
    ParseExample exampleOutput;

    bool operator==(const ParsingPattern &other) const
    {
        return PatternType::Value(patternType) == PatternType::Value(other.patternType)
               && description == other.description && exampleInput == other.exampleInput
               && exampleOutput == other.exampleOutput;
    }
};

} // namespace quillane
