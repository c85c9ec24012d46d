// Starts a local service through the fixture, prints "devserver <pid>" and
// then ends as a failing test process can: "abort" aborts at once, "wait"
// waits to be killed.

#include "support/devserver_fixture.h"

#include <QtCore/QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    plix::test::DevServerFixture server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.lastError()));
        return 1;
    }
    std::printf("devserver %lld\n", static_cast<long long>(server.processId()));
    std::fflush(stdout);
    if (std::strcmp(argv[1], "abort") == 0)
        std::abort();
    return QCoreApplication::exec();
}
