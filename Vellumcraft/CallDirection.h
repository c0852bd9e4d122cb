#pragma once

#include "Vellumcraft/StoredEnum.h"

#include <QCoreApplication>
#include <QString>

namespace quillane {

// The direction of a telephone call.
class CallDirection : public StoredEnum<CallDirection>
{
    Q_DECLARE_TR_FUNCTIONS(CallDirection)

public:
    enum Value : quint8 { incoming, outgoing };
    static constexpr EnumCase<Value> cases[] = {{incoming, "incoming"}, {outgoing, "outgoing"}};

    constexpr CallDirection(Value v = incoming) : m_value(v) {}
    constexpr operator Value() const { return m_value; }

    // "Incoming call" / "Outgoing call", looked up in the string table.
    QString displayText() const;
    // "incoming call" / "outgoing call", for use inside a sentence.
    QString midSentenceText() const;

private:
    Value m_value;
};

} // namespace quillane
