#pragma once

#include "Vellumcraft/JsonCoding.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillane {

// The kinds of empty file the file-manager helper can ask the application to create.
class NewFileType
{
public:
    enum Value : quint8 { textFile, markdownFile, richTextFile };

    constexpr NewFileType(Value v = textFile) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // textFile, markdownFile, richTextFile: the order in which sets of kinds are written.
    static const QList<NewFileType> &allCases();

    // "txt", "md", "rtf".
    QString storedValue() const;
    static std::optional<NewFileType> fromStoredValue(QStringView stored);

    QJsonValue toJson() const { return json::enumToJson(*this); }
    static json::Decoded<NewFileType> fromJson(const QJsonValue &v) { return json::enumFromJson<NewFileType>(v); }

    // A set of kinds written as a JSON list of fixed strings, always in the order of allCases.
    static QJsonArray listToJson(const QList<NewFileType> &kinds);
    // Reads a list; one unknown string fails the whole list.
    static json::Decoded<QList<NewFileType>> listFromJson(const QJsonValue &v);

private:
    Value m_value;
};

inline size_t qHash(NewFileType t, size_t seed = 0) { return ::qHash(int(NewFileType::Value(t)), seed); }

} // namespace quillane
