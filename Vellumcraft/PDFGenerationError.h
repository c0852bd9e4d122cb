#pragma once

#include <QCoreApplication>
#include <QHashFunctions>
#include <QString>

namespace quillane {

// Why a PDF note could not be made.
class PDFGenerationError
{
    Q_DECLARE_TR_FUNCTIONS(PDFGenerationError)

public:
    enum Value : quint8 { contextCreationFailed };

    constexpr PDFGenerationError(Value v = contextCreationFailed) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // "The PDF could not be created.", looked up in the string table.
    QString description() const;
    // "Try saving again. If it keeps failing, save the note as Markdown instead."
    QString recoverySuggestion() const;

private:
    Value m_value;
};

inline size_t qHash(PDFGenerationError e, size_t seed = 0)
{
    return ::qHash(int(PDFGenerationError::Value(e)), seed);
}

} // namespace quillane
