#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillane {

struct IndustryProfile;

// Which files a saved note consists of. Stored as its case name.
class OutputFormat
{
public:
    enum Value : quint8 { pdf, markdown, both };

    constexpr OutputFormat(Value v = pdf) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // pdf, markdown, both.
    static const QList<OutputFormat> &allCases();
    QString storedValue() const;
    // The exact case name (case counts); anything else gives nothing.
    static std::optional<OutputFormat> fromStoredValue(QStringView stored);

    bool includesPDF() const { return m_value == pdf || m_value == both; }
    bool includesMarkdown() const { return m_value == markdown || m_value == both; }

private:
    Value m_value;
};

// Where in a matter folder a note goes: the first configured subfolder that exists, or always
// the matter folder itself.
class SubfolderMode
{
public:
    enum Value : quint8 { searchSubfolders, saveToRoot };

    constexpr SubfolderMode(Value v = searchSubfolders) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // searchSubfolders, saveToRoot.
    static const QList<SubfolderMode> &allCases();
    QString storedValue() const;
    static std::optional<SubfolderMode> fromStoredValue(QStringView stored);

private:
    Value m_value;
};

// How a matter folder is recognised when walking up from the folder a note is started in.
class FolderDetectionMethod
{
public:
    enum Value : quint8 { numericPrefix, anyParseable, manual };

    constexpr FolderDetectionMethod(Value v = numericPrefix) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // numericPrefix, anyParseable, manual.
    static const QList<FolderDetectionMethod> &allCases();
    QString storedValue() const;
    static std::optional<FolderDetectionMethod> fromStoredValue(QStringView stored);

    // The help text the settings window shows for this method under the given profile, with an
    // example folder name that the method would find.
    QString explanation(const IndustryProfile &profile) const;

private:
    Value m_value;
};

} // namespace quillane
