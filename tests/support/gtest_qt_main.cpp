// gtest main inside a QCoreApplication (or QGuiApplication when the test
// executable links QtGui) so that timers, sockets and coroutines work.
#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

#if __has_include(<QtGui/QGuiApplication>) && defined(PLIX_TEST_GUI)
#include <QtGui/QGuiApplication>
using TestApplication = QGuiApplication;
#else
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
