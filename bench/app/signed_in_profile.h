#pragma once

// A client profile as a previous signed-in run leaves it, for the start-up
// benchmarks: the session (with its island cards) and the launch
// configuration of the demo user.

#include <QtCore/QString>

namespace plix::test {
class DevServerFixture;
}

namespace plix::bench {

bool prepareSignedInProfile(plix::test::DevServerFixture &server, const QString &dir);

} // namespace plix::bench
