#pragma once

// A client profile as a previous signed-in run leaves it, for the start-up
// benchmarks: the session (with its island cards) and the launch
// configuration of the demo user, and with `keptList` the island list that
// run kept.

#include <QtCore/QString>

namespace plix::test {
class DevServerFixture;
}

namespace plix::bench {

bool prepareSignedInProfile(plix::test::DevServerFixture &server, const QString &dir, bool keptList = false);

} // namespace plix::bench
