#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace quillane {

// A status message with a coloured symbol before it; the symbol is left out for screen readers,
// which read the text alone. The text wraps onto as many lines as it needs.
class StatusLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    enum class Kind { ok, warning, error, neutral };
    Q_ENUM(Kind)

    explicit StatusLabel(const QString &text = {}, Kind kind = Kind::neutral, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    QLabel *textLabel() const { return m_label; }

signals:
    void textChanged(const QString &text);
    void kindChanged(quillane::StatusLabel::Kind kind);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    QString m_text;
    Kind m_kind;
    QLabel *m_icon;
    QLabel *m_label;
};

} // namespace quillane
