// Moving a window without a title bar on a real X display managed by openbox.

#include "app/widgets/WindowMoveGesture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

class DragHeader : public QWidget
{
public:
    using QWidget::QWidget;
    WindowMoveGesture gesture;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (!gesture.press(*this, *e))
            QWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!gesture.move(*this, *e))
            QWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        gesture.release();
        QWidget::mouseReleaseEvent(e);
    }
};

class WindowMoveGestureX11Test : public x11test::X11Test
{
protected:
    void SetUp() override
    {
        x11test::X11Test::SetUp();
        window.setWindowFlag(Qt::FramelessWindowHint);
        auto *layout = new QVBoxLayout(&window);
        header = new DragHeader(&window);
        header->setFixedHeight(60);
        layout->addWidget(header);
        layout->addStretch();
        window.setGeometry(200, 200, 300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
        probe.setWindowFlag(Qt::FramelessWindowHint);
        probe.setGeometry(900, 600, 40, 40);
        probe.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe, 5000));
        start = window.frameGeometry().topLeft();
    }

    static bool pointerTo(const QPoint &at)
    {
        return x11test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }

    // Waits until openbox has handled everything sent to it so far: it moves the probe window
    // only after the pointer events before the request, and this program hears of the probe's
    // move after any move of its other window.
    bool settle()
    {
        probeShifted = !probeShifted;
        const QPoint target = probe.frameGeometry().topLeft() + QPoint(probeShifted ? 30 : -30, 0);
        if (!x11test::xdotool({QStringLiteral("windowmove"), QString::number(probe.winId()),
                               QString::number(target.x()), QString::number(target.y())}))
            return false;
        return testsupport::waitUntil([&] { return probe.frameGeometry().topLeft() == target; }, 5000);
    }

    QWidget window;
    QWidget probe;
    DragHeader *header = nullptr;
    QPoint start;
    bool probeShifted = false;
};

TEST_F(WindowMoveGestureX11Test, aQuickClickOnTheHeaderLeavesTheWindowWhereItIs)
{
    const QPoint on = header->mapToGlobal(header->rect().center());
    ASSERT_TRUE(pointerTo(on));
    // Press and release with nothing in between, as a synthetic click or a quick finger sends them.
    ASSERT_TRUE(x11test::xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(pointerTo(on + QPoint(20, 10)));
    ASSERT_TRUE(pointerTo(on + QPoint(150, 100)));
    ASSERT_TRUE(settle());
    EXPECT_EQ(window.frameGeometry().topLeft(), start);
    // openbox (and metacity) drop a move asked for once the button is up, but other window
    // managers carry the window along until the next click: a quick click must not ask at all.
    EXPECT_EQ(header->gesture.lastMode(), WindowMoveGesture::Mode::none);
}

// The window follows the pointer by itself: asked on a motion, the window manager would take over
// only from where the pointer was when it heard of the request.
TEST_F(WindowMoveGestureX11Test, draggingTheHeaderMovesTheWindowWithThePointer)
{
    const QPoint on = header->mapToGlobal(header->rect().center());
    ASSERT_TRUE(pointerTo(on));
    ASSERT_TRUE(x11test::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::mouseButtons() & Qt::LeftButton; }, 5000));
    ASSERT_TRUE(pointerTo(on + QPoint(20, 10)));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return header->gesture.lastMode() != WindowMoveGesture::Mode::none; }, 5000));
    ASSERT_TRUE(pointerTo(on + QPoint(150, 100)));
    ASSERT_TRUE(x11test::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(header->gesture.lastMode(), WindowMoveGesture::Mode::manual);
    EXPECT_EQ(window.frameGeometry().topLeft() - start, QPoint(150, 100));
}

} // namespace
