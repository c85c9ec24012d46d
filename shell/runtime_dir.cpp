#include "shell/runtime_dir.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace plix::shell {

std::optional<QString> runtimeDir() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return xdg;
    return privateFolderIn(QDir::tempPath());
}

std::optional<QString> privateFolderIn(const QString &tempRoot) {
    const QString path = tempRoot + u"/plix-runtime-"_s + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(path);
    // mkdir with the mode at once: no moment where the folder is open to others.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat info {};
    // lstat: a link planted in the folder's place is not followed.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return std::nullopt;
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return std::nullopt;
    return path;
}

} // namespace plix::shell
