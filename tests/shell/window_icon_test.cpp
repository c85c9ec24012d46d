// The window icon is read on a pool thread and set on the window once ready.
#include "shell/window_icon.h"

#include "support/await.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using plix::shell::setWindowIconInBackground;

namespace {

class WindowIconTest : public ::testing::Test {
protected:
    QString image(int side) {
        const QString file = dir.filePath(u"%1.png"_s.arg(side));
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(file));
        return file;
    }
    QString notAnImage() {
        const QString file = dir.filePath(u"broken.png"_s);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a picture");
        return file;
    }
    // The pool's work, then the hand-over it posts to the UI thread.
    static void settle() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    QWindow window;
};

TEST_F(WindowIconTest, ReadableImagesBecomeTheIconAndTheRestAreLeftOut) {
    setWindowIconInBackground(&window, {image(32), dir.filePath(u"missing.png"_s), notAnImage(), image(64)});
    ASSERT_TRUE(plix::test::waitUntil([&] { return !window.icon().isNull(); }));
    const QList<QSize> sizes = window.icon().availableSizes();
    EXPECT_EQ(sizes, (QList<QSize>{QSize(32, 32), QSize(64, 64)}));
}

TEST_F(WindowIconTest, NothingReadableKeepsTheIcon) {
    setWindowIconInBackground(&window, {dir.filePath(u"missing.png"_s), notAnImage()});
    settle();
    EXPECT_TRUE(window.icon().isNull());
}

TEST_F(WindowIconTest, AWindowGoneMeanwhileIsLeftAlone) {
    auto closing = std::make_unique<QWindow>();
    setWindowIconInBackground(closing.get(), {image(32)});
    closing.reset();
    settle(); // would crash setting the icon of a deleted window
}

} // namespace
