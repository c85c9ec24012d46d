// Closing the main window never quits: it hides with a tray icon and
// minimizes without one; show_main_window brings it back.
#include "shell/app_config.h"
#include "shell/main_window.h"

#include "support/await.h"

#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::shell;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.view()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.view()));
    }
    MainWindow window{appConfig().mainWindow};
};

TEST_F(MainWindowTest, IsConfiguredLikeTheMainWindow) {
    const QQuickView *view = window.view();
    EXPECT_EQ(view->title(), u"Plix"_s);
    EXPECT_EQ(view->size(), QSize(1000, 720));
    EXPECT_EQ(view->minimumSize(), QSize(480, 600));
    EXPECT_GT(view->maximumSize().width(), 100000); // no maximum
    EXPECT_GT(view->maximumSize().height(), 100000);
}

TEST_F(MainWindowTest, CloseWithoutTrayMinimizes) {
    QSignalSpy quit(&window, &MainWindow::quitRequested);
    window.view()->close();
    EXPECT_TRUE(window.view()->isVisible());
    EXPECT_TRUE(window.view()->windowStates() & Qt::WindowMinimized);
    EXPECT_EQ(quit.count(), 0);

    window.showMainWindow();
    EXPECT_TRUE(window.view()->isVisible());
    EXPECT_FALSE(window.view()->windowStates() & Qt::WindowMinimized);
}

TEST_F(MainWindowTest, CloseWithTrayHidesEveryWindow) {
    QWindow other; // stands in for the tray panel
    other.show();
    window.setTrayIconPresent(true);
    window.view()->close();
    EXPECT_FALSE(window.view()->isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(window.view()->windowStates() & Qt::WindowMinimized);

    // Closed again while hidden and later minimized: it still comes back.
    window.view()->close();
    window.view()->showMinimized();
    window.showMainWindow();
    EXPECT_TRUE(window.view()->isVisible());
    EXPECT_FALSE(window.view()->windowStates() & Qt::WindowMinimized);
}

// Qt asks every window to close before it quits; a refusal would cancel it.
TEST_F(MainWindowTest, AgreesToCloseWhenTheApplicationQuits) {
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_FALSE(window.view()->isVisible());
}

TEST_F(MainWindowTest, CtrlQAsksToQuit) {
    QSignalSpy quit(&window, &MainWindow::quitRequested);
    QTest::keyClick(window.view(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
    QTest::keyClick(window.view(), Qt::Key_Q);
    EXPECT_EQ(quit.count(), 1);
}

} // namespace
