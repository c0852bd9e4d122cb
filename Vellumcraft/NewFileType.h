#pragma once

#include "Vellumcraft/StoredEnum.h"

#include <QJsonArray>
#include <QList>

namespace quillane {

// The kinds of empty file the file-manager helper can ask the application to create.
class NewFileType : public StoredEnum<NewFileType>
{
public:
    enum Value : quint8 { textFile, markdownFile, richTextFile };
    // In the order in which sets of kinds are written.
    static constexpr EnumCase<Value> cases[] = {{textFile, "txt"}, {markdownFile, "md"}, {richTextFile, "rtf"}};

    constexpr NewFileType(Value v = textFile) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // A set of kinds written as a JSON list of fixed strings, always in the order of allCases.
    static QJsonArray listToJson(const QList<NewFileType> &kinds);
    // Reads a list; one unknown string fails the whole list.
    static json::Decoded<QList<NewFileType>> listFromJson(const QJsonValue &v);

private:
    Value m_value;
};

} // namespace quillane
