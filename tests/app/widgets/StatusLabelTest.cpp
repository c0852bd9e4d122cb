/*
 * Checks that a status label gives a screen reader its text and nothing for its symbol, and that
 * its setters signal real changes alone.
 */
#include "app/widgets/StatusLabel.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(StatusLabel, screenReadersReadTheTextAlone)
{
    StatusLabel label(QStringLiteral("This shortcut is used by the desktop."), StatusLabel::Kind::warning);
    label.show();
    EXPECT_EQ(label.accessibleName(), QStringLiteral("This shortcut is used by the desktop."));
    // The symbol is an image without a name: nothing for a screen reader to say.
    for (QLabel *child : label.findChildren<QLabel *>()) {
        if (child != label.textLabel()) {
            EXPECT_TRUE(child->accessibleName().isEmpty());
        }
    }
    EXPECT_TRUE(label.textLabel()->wordWrap());

    // The spies start after construction, so the first text and kind are not counted. Each setter
    // is then called twice with the same value, and the second call must stay silent.
    QSignalSpy texts(&label, &StatusLabel::textChanged);
    QSignalSpy kinds(&label, &StatusLabel::kindChanged);
    label.setText(QStringLiteral("Ready"));
    label.setText(QStringLiteral("Ready"));
    label.setKind(StatusLabel::Kind::ok);
    label.setKind(StatusLabel::Kind::ok);
    EXPECT_EQ(texts.count(), 1);
    EXPECT_EQ(kinds.count(), 1);
    EXPECT_EQ(label.textLabel()->text(), QStringLiteral("Ready"));
}

} // namespace
