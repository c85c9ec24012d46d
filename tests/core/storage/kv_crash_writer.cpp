// Writes to a key-value store without end, for the crash test: key
// "crash/<n>" gets crashValue(n) and "crash/last" gets n; each number is
// printed once both writes have completed. The test kills it with SIGKILL.
#include "core/storage/sqlite_key_value_store.h"
#include "storage_test_util.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> writeForever(plix::KeyValueStore &store, int first) {
    for (int n = first;; ++n) {
        co_await store.set(u"crash/%1"_s.arg(n), plix::test::crashValue(n));
        co_await store.set(u"crash/last"_s, QString::number(n));
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

QCoro::Task<> run(plix::KeyValueStore &store, int first) {
    try {
        co_await writeForever(store, first);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    QCoreApplication::exit(1);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    plix::SqliteKeyValueStore store(args.at(1));
    QTimer::singleShot(0, &app, [&store, first = args.at(2).toInt()] { run(store, first); });
    return app.exec();
}
