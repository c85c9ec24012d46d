// Reading island cards through the schema layer: from an already parsed
// QJsonArray, and from raw JSON bytes (parse + validate).
#include "core/schema/example_island_card.h"

#include <QtCore/QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCards = 1000;

QJsonArray cards(int badEvery = 0) {
    QJsonArray array;
    for (int i = 0; i < kCards; ++i) {
        QJsonObject card = plix::example::islandCardJson(i);
        if (badEvery > 0 && i % badEvery == 0)
            card.remove(QStringLiteral("myPerson"));
        array.append(card);
    }
    return array;
}

void BM_ReadParsedCards(benchmark::State &state) {
    const QJsonArray array = cards();
    for (auto _ : state) {
        auto result = plix::schema::parse(array, plix::schema::arrayOf(plix::example::readIslandCard));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_ReadParsedCards)->Unit(benchmark::kMillisecond);

void BM_ParseAndReadCards(benchmark::State &state) {
    const QByteArray bytes = QJsonDocument(cards()).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        auto result = plix::schema::parseJson(bytes, plix::schema::arrayOf(plix::example::readIslandCard), "data");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kCards);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseAndReadCards)->Unit(benchmark::kMillisecond);

// Parsing alone, to tell the schema's share of the previous figure.
void BM_ParseCardsOnly(benchmark::State &state) {
    const QByteArray bytes = QJsonDocument(cards()).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        QJsonDocument document = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseCardsOnly)->Unit(benchmark::kMillisecond);

// Failures cost a thrown ValidationError each; one card in ten is bad here.
void BM_ReadCardsLenientWithBadItems(benchmark::State &state) {
    const QJsonArray array = cards(10);
    for (auto _ : state) {
        auto result = plix::schema::parse(array, plix::schema::lenientArrayOf(plix::example::readIslandCard));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_ReadCardsLenientWithBadItems)->Unit(benchmark::kMillisecond);

} // namespace
