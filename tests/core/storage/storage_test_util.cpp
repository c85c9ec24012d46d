/*
 * Helpers for the storage tests: reading file modes, raw file access that throws on failure, large
 * numbered values and log capture. Capturing goes through one global state, because Qt's message
 * handler is a plain function without a context argument, so two captures must not overlap.
 */
#include "storage_test_util.h"

#include <QtCore/QFile>

#include <stdexcept>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

struct CaptureState {
    QByteArray category;
    QStringList messages;
    QtMessageHandler previous = nullptr;
};
CaptureState *capture = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Compared by content, not by pointer. Messages of other categories are not kept but still
    // reach the previous handler below.
    if (capture && context.category && capture->category == context.category)
        capture->messages.append(message);
    if (capture && capture->previous)
        capture->previous(type, context, message);
}

} // namespace

int fileMode(const QString &path) {
    struct stat info {};
    // lstat does not follow links, so a symlink reports its own mode and not its target's.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Drops the file type bits: 0100600 for a regular file becomes 0600.
    return int(info.st_mode & 07777);
}

QByteArray readBytes(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file");
    return file.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QString crashValue(int index) {
    // "value 7 " has 8 characters, so index 7 gives 3200.
    return u"value %1 "_s.arg(index).repeated(400);
}

LogCapture::LogCapture(const char *category) {
    capture = new CaptureState{category, {}, nullptr};
    capture->previous = qInstallMessageHandler(captureHandler);
}

LogCapture::~LogCapture() {
    // Put the old handler back before the state it is read from is deleted.
    qInstallMessageHandler(capture->previous);
    delete std::exchange(capture, nullptr);
}

const QStringList &LogCapture::messages() const {
    return capture->messages;
}

} // namespace plix::test
