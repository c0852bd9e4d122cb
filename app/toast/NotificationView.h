#pragma once

#include "app/toast/NotificationAction.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QAbstractButton;
class QToolButton;

namespace quillane {

// The toast's card: a status symbol, the message with an optional detail below it, the buttons,
// and for a failure a close button. Made afresh for each toast.
class NotificationView : public QWidget
{
    Q_OBJECT

public:
    NotificationView(const QString &message, const std::optional<QString> &detail, bool isSuccess,
                     const QList<NotificationAction> &actions, std::function<void()> onDismiss, bool increasedContrast,
                     QWidget *parent = nullptr);

    // The message, a blank and the detail: what screen readers read and announce.
    QString accessibleText() const { return m_accessibleText; }
    bool isSuccess() const { return m_isSuccess; }
    // The action buttons in order, and the close button (failures only).
    QList<QAbstractButton *> actionButtons() const { return m_actionButtons; }
    QToolButton *closeButton() const { return m_closeButton; }

    // Registers the accessible role of the card (an alert) with Qt's accessibility.
    static void installAccessibility();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_accessibleText;
    bool m_isSuccess;
    bool m_increasedContrast;
    QList<QAbstractButton *> m_actionButtons;
    QToolButton *m_closeButton = nullptr;
    std::function<void()> m_onDismiss;
};

} // namespace quillane
