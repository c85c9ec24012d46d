#pragma once

#include <QtCore/QString>

#include <optional>

namespace plix::shell {

// Where the single-instance lock and socket live: $XDG_RUNTIME_DIR, or
// without one a folder of this user's in the shared temporary folder
// ("plix-runtime-<uid>", created 0700). A folder found there that is not
// ours (another owner, a link, a file) is refused, so another user cannot
// plant a socket or lock for us to find; nullopt then.
std::optional<QString> runtimeDir();

// The fallback folder under `tempRoot`: created 0700 when missing, tightened
// to 0700 when ours, refused when it is not a plain folder owned by us.
std::optional<QString> privateFolderIn(const QString &tempRoot);

} // namespace plix::shell
