#pragma once

#include <QtCore/QString>

namespace plix {

// Files that only the user may read: folders 0700, files 0600. Both throw
// StorageError on failure.

// Creates `path` (and any missing parents) and makes it 0700.
void ensurePrivateFolder(const QString &path);

// Creates `path` as an empty 0600 file when missing and tightens an existing
// one to 0600. Refuses a symbolic link or anything but a regular file, so a
// planted link cannot redirect our writes.
void ensurePrivateFile(const QString &path);

} // namespace plix
