// The SQLite key-value store: 10,000 keys written and read back, awaiting
// each operation before the next (a caller's round trip through the worker
// thread) and pipelined (all issued, then awaited; the worker stays busy).
#include "core/storage/sqlite_key_value_store.h"

#include "support/await.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKeys = 10'000;
constexpr int kAwaitMs = 300'000;

QString key(int i) {
    return u"@plix/bench.v1/%1"_s.arg(i);
}

// About the size of a small JSON record (a draft, a cursor, a settings blob).
QString value(int i) {
    return u"{\"id\":\"%1\",\"text\":\"a value of moderate length for the benchmark\",\"n\":%1}"_s.arg(i);
}

// A fresh store in its own folder, closed (and its folder removed) on reset.
struct ScratchStore {
    QTemporaryDir dir;
    std::unique_ptr<plix::SqliteKeyValueStore> store = std::make_unique<plix::SqliteKeyValueStore>(dir.path());
};

QCoro::Task<> writeSequentially(plix::KeyValueStore &store) {
    for (int i = 0; i < kKeys; ++i)
        co_await store.set(key(i), value(i));
}

QCoro::Task<> writePipelined(plix::KeyValueStore &store) {
    std::vector<QCoro::Task<>> writes;
    writes.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i)
        writes.push_back(store.set(key(i), value(i)));
    for (auto &write : writes)
        co_await std::move(write);
}

QCoro::Task<int> readSequentially(plix::KeyValueStore &store) {
    int found = 0;
    for (int i = 0; i < kKeys; ++i)
        found += (co_await store.get(key(i))).has_value() ? 1 : 0;
    co_return found;
}

QCoro::Task<int> readPipelined(plix::KeyValueStore &store) {
    std::vector<QCoro::Task<std::optional<QString>>> reads;
    reads.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i)
        reads.push_back(store.get(key(i)));
    int found = 0;
    for (auto &read : reads)
        found += (co_await std::move(read)).has_value() ? 1 : 0;
    co_return found;
}

template<QCoro::Task<> (*Write)(plix::KeyValueStore &)>
void BM_KvWrite(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scratch = std::make_unique<ScratchStore>();
        plix::test::await(scratch->store->keys({})); // opened before the clock runs
        state.ResumeTiming();
        plix::test::await(Write(*scratch->store), kAwaitMs);
        state.PauseTiming();
        scratch.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KvWrite<writeSequentially>)->Name("BM_KvWriteSequential")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvWrite<writePipelined>)->Name("BM_KvWritePipelined")->Unit(benchmark::kMillisecond);

template<QCoro::Task<int> (*Read)(plix::KeyValueStore &)>
void BM_KvRead(benchmark::State &state) {
    ScratchStore scratch;
    plix::test::await(writePipelined(*scratch.store), kAwaitMs);
    for (auto _ : state) {
        const int found = plix::test::await(Read(*scratch.store), kAwaitMs);
        if (found != kKeys)
            state.SkipWithError("keys missing");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KvRead<readSequentially>)->Name("BM_KvReadSequential")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KvRead<readPipelined>)->Name("BM_KvReadPipelined")->Unit(benchmark::kMillisecond);

} // namespace
