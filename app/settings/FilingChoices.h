#pragma once

#include "Vellumcraft/StoredEnum.h"

#include <QCoreApplication>
#include <QString>

namespace quillane {

struct IndustryProfile;

// Which files a saved note consists of. Stored as its case name.
class OutputFormat : public StoredEnum<OutputFormat>
{
public:
    enum Value : quint8 { pdf, markdown, both };
    static constexpr EnumCase<Value> cases[] = {{pdf, "pdf"}, {markdown, "markdown"}, {both, "both"}};

    constexpr OutputFormat(Value v = pdf) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    bool includesPDF() const { return m_value == pdf || m_value == both; }
    bool includesMarkdown() const { return m_value == markdown || m_value == both; }

private:
    Value m_value;
};

// Where in a matter folder a note goes: the first configured subfolder that exists, or always
// the matter folder itself.
class SubfolderMode : public StoredEnum<SubfolderMode>
{
public:
    enum Value : quint8 { searchSubfolders, saveToRoot };
    static constexpr EnumCase<Value> cases[] = {{searchSubfolders, "searchSubfolders"}, {saveToRoot, "saveToRoot"}};

    constexpr SubfolderMode(Value v = searchSubfolders) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};

// How a matter folder is recognised when walking up from the folder a note is started in.
class FolderDetectionMethod : public StoredEnum<FolderDetectionMethod>
{
    Q_DECLARE_TR_FUNCTIONS(FolderDetectionMethod)

public:
    enum Value : quint8 { numericPrefix, anyParseable, manual };
    static constexpr EnumCase<Value> cases[] = {
        {numericPrefix, "numericPrefix"}, {anyParseable, "anyParseable"}, {manual, "manual"}};

    constexpr FolderDetectionMethod(Value v = numericPrefix) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // The help text the settings window shows for this method under the given profile, with an
    // example folder name that the method would find.
    QString explanation(const IndustryProfile &profile) const;

private:
    Value m_value;
};

} // namespace quillane
