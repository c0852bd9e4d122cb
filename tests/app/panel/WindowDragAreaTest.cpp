#include "app/panel/WindowDragArea.h"

#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillane;
using Mode = WindowDragArea::DragMode;

namespace {

// A move with the left button held, as the window system reports it.
void dragTo(WindowDragArea *area, QPoint to)
{
    const QPoint global = area->mapToGlobal(to);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(global), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(area, &move);
}

// Offscreen has no window manager to move windows, so drags follow the pointer by hand there.
TEST(WindowDragArea, onlyAnExactDoubleClickIsOne)
{
    QWidget window;
    auto *area = new WindowDragArea;
    area->setFixedSize(200, 40);
    (new QVBoxLayout(&window))->addWidget(area);
    window.show();
    int doubleClicks = 0;

    // Without a handler a double click drags like any click.
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(10, 10));
    dragTo(area, QPoint(40, 10));
    EXPECT_EQ(area->lastDragMode(), Mode::manual);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(10, 10));

    area->setOnDoubleClick([&] { ++doubleClicks; });
    WindowDragArea fresh;
    fresh.setOnDoubleClick([&] { ++doubleClicks; });
    fresh.show();
    QTest::mouseDClick(&fresh, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(fresh.lastDragMode(), Mode::none);

    // A third press is a plain press: it drags.
    QTest::mousePress(&fresh, Qt::LeftButton, {}, QPoint(10, 10));
    dragTo(&fresh, QPoint(40, 10));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(fresh.lastDragMode(), Mode::manual);
    QTest::mouseRelease(&fresh, Qt::LeftButton, {}, QPoint(10, 10));
}

TEST(WindowDragArea, aManualDragMovesTheWindow)
{
    QWidget window;
    auto *area = new WindowDragArea;
    area->setFixedSize(200, 40);
    (new QVBoxLayout(&window))->addWidget(area);
    window.move(100, 100);
    window.show();
    const QPoint start = window.pos();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 10));
    dragTo(area, QPoint(60, 40));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(window.pos(), start + QPoint(50, 30));
}

// A click arms a move and nothing more: the window stays put however the pointer moves after it,
// and a pointer that hardly moves with the button held is still a click.
TEST(WindowDragArea, aClickMovesNothing)
{
    QWidget window;
    auto *area = new WindowDragArea;
    area->setFixedSize(200, 40);
    (new QVBoxLayout(&window))->addWidget(area);
    window.move(100, 100);
    window.show();
    const QPoint start = window.pos();

    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(10, 10));
    const QPoint to = area->mapToGlobal(QPoint(90, 30));
    QMouseEvent hover(QEvent::MouseMove, QPointF(90, 30), QPointF(to), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(area, &hover);
    EXPECT_EQ(area->lastDragMode(), Mode::none);
    EXPECT_EQ(window.pos(), start);

    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 10));
    dragTo(area, QPoint(11, 11));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(11, 11));
    EXPECT_EQ(area->lastDragMode(), Mode::none);
    EXPECT_EQ(window.pos(), start);
}

} // namespace
