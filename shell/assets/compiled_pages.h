#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace plix::shell {

// The client's pages compiled ahead of time into the binary's resources
// (client/app/CMakeLists.txt), laid out like their plix-client://app/ paths.
// Loading them there skips parsing and compiling QML at every start; the
// engine resolves their relative imports and pages inside the same tree.
inline constexpr QStringView kCompiledPagesRoot = u"/plix/Plix/Pages";

// qrc:/plix/Plix/Pages<path> when that page is compiled in.
std::optional<QUrl> compiledPageUrl(const QString &path);

} // namespace plix::shell
