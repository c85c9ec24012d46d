/*
 * Creates folders and files with owner-only modes through POSIX calls, and turns errno into a
 * StorageError naming the path. Both functions accept something that already exists, check its
 * type and then correct its mode.
 */
#include "core/storage/private_files.h"

#include "core/errors/error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

[[noreturn]] void fail(const QString &what, const QString &path, int error) {
    throw StorageError(what + u" "_s + QDir::toNativeSeparators(path) + u": "_s
                       + QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

void ensurePrivateFolder(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0) {
        // A parent is missing. mkpath makes the parents with default permissions, and only the
        // last folder is made 0700. EEXIST from the second mkdir means that something else created
        // it in between.
        if (errno == ENOENT) {
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                fail(u"Cannot create the folder of"_s, path, errno);
            if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
                fail(u"Cannot create"_s, path, errno);
        } else if (errno != EEXIST) {
            fail(u"Cannot create"_s, path, errno);
        }
    }
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        fail(u"Cannot inspect"_s, path, errno);
    if (!S_ISDIR(info.st_mode))
        fail(u"Not a folder:"_s, path, ENOTDIR);
    // An existing folder keeps its old mode, so it is compared here. The mask 07777 includes the
    // setuid, setgid and sticky bits: 02700 is reset too.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        fail(u"Cannot restrict"_s, path, errno);
}

void ensurePrivateFile(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    // Without O_TRUNC, existing contents stay. O_NONBLOCK keeps the open from waiting on a special
    // file, which the S_ISREG check then rejects.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        fail(u"Cannot open"_s, path, errno);
    struct stat info {};
    // Kept until after close, since throwing earlier would leak the descriptor and close may
    // change errno.
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    else if ((info.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)
        error = errno;
    ::close(fd);
    if (error != 0)
        fail(u"Cannot use"_s, path, error);
}

} // namespace plix
