#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace quillane {

// A one-line state beside a setting: a coloured symbol (drawn, so screen readers skip it) and a
// text that wraps rather than being cut.
class StatusLine : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { ok, warning, error, neutral };
    Q_ENUM(Kind)

    explicit StatusLine(const QString &text = {}, Kind kind = Kind::neutral, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    void setState(const QString &text, Kind kind);
    QLabel *label() const { return m_label; }

private:
    class Symbol;
    Kind m_kind;
    Symbol *m_symbol;
    QLabel *m_label;
};

} // namespace quillane
