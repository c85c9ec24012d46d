// An attached card at the limits: 200 nodes after the list is expanded, a
// branch nested 12 deep, a list of 20 rows, texts of 500 code points. From
// the parsed wire card to the render tree, and on to the map QML is given.
#include "core/cards/card_template.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QVariantMap>

#include <benchmark/benchmark.h>

namespace {

QJsonObject node(const char *t) {
    return QJsonObject{{QStringLiteral("t"), QString::fromLatin1(t)}};
}

QJsonObject ref(const QString &path) {
    return QJsonObject{{QStringLiteral("$"), path}};
}

QJsonObject cardAtTheLimits() {
    // Each list row: a row of a column (title, time), a switch, a badge, a
    // divider and four more texts: 9 nodes, 180 for the 20 rows.
    QJsonObject title = node("text");
    title.insert(QStringLiteral("value"), ref(QStringLiteral("@.title")));
    QJsonObject time = node("text");
    time.insert(QStringLiteral("value"), ref(QStringLiteral("@.time")));
    QJsonObject texts = node("col");
    texts.insert(QStringLiteral("children"), QJsonArray{title, time});
    QJsonObject toggle = node("switch");
    toggle.insert(QStringLiteral("on"), ref(QStringLiteral("@.on")));
    toggle.insert(QStringLiteral("action"),
                  QJsonObject{{QStringLiteral("type"), QStringLiteral("reminder.setStatus")},
                              {QStringLiteral("args"), QJsonObject{{QStringLiteral("taskId"), ref(QStringLiteral("@.taskId"))},
                                                                   {QStringLiteral("status"), QStringLiteral("PAUSED")}}}});
    QJsonObject badge = node("badge");
    badge.insert(QStringLiteral("label"), ref(QStringLiteral("@.time")));
    QJsonObject row = node("row");
    row.insert(QStringLiteral("children"), QJsonArray{texts, toggle, badge, node("divider")});
    QJsonObject list = node("list");
    list.insert(QStringLiteral("items"), ref(QStringLiteral("data.rows")));
    list.insert(QStringLiteral("key"), QStringLiteral("@.taskId"));
    list.insert(QStringLiteral("item"), row);
    // 12 deep: root col (1), then 10 nested cols, then a text at depth 12.
    QJsonObject deep = node("text");
    deep.insert(QStringLiteral("value"), ref(QStringLiteral("data.long")));
    for (int i = 0; i < 10; ++i)
        deep = QJsonObject{{QStringLiteral("t"), QStringLiteral("col")}, {QStringLiteral("children"), QJsonArray{deep}}};
    QJsonArray children{list, deep};
    // 1 root + 1 list + 20 * 7 + 11 = 153 so far: fill up to 200.
    for (int i = 0; i < 47; ++i) {
        QJsonObject text = node("text");
        text.insert(QStringLiteral("value"), ref(QStringLiteral("data.long")));
        children.append(text);
    }
    QJsonObject root = node("col");
    root.insert(QStringLiteral("children"), children);

    QJsonArray rows;
    for (int i = 1; i <= 20; ++i)
        rows.append(QJsonObject{{QStringLiteral("taskId"), i},
                                {QStringLiteral("title"), QString(500, QLatin1Char('t'))},
                                {QStringLiteral("time"), QStringLiteral("Sat 5:45")},
                                {QStringLiteral("on"), i % 2 == 0}});
    const QJsonObject cardTemplate{{QStringLiteral("key"), QStringLiteral("bench")}, {QStringLiteral("version"), 1},
                                   {QStringLiteral("minCatalog"), 1}, {QStringLiteral("dataContract"), 1},
                                   {QStringLiteral("root"), root}};
    return QJsonObject{{QStringLiteral("schema"), QStringLiteral("plix.card.v2")},
                       {QStringLiteral("renderer"), QStringLiteral("dsl")},
                       {QStringLiteral("template"), cardTemplate},
                       {QStringLiteral("deps"), QJsonArray{QStringLiteral("reminders:c1")}},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("rows"), rows},
                                                            {QStringLiteral("long"), QString(500, QLatin1Char('x'))}}},
                       {QStringLiteral("validUntil"), QJsonValue::Null}};
}

// Parsed wire card to render tree: both checks and the resolution.
void BM_CardAtLimitsToRenderTree(benchmark::State &state) {
    const QJsonObject card = cardAtTheLimits();
    if (!plix::resolveAttachedCard(card).tree)
        state.SkipWithError("the card did not resolve");
    for (auto _ : state) {
        auto resolution = plix::resolveAttachedCard(card);
        benchmark::DoNotOptimize(resolution);
    }
}
BENCHMARK(BM_CardAtLimitsToRenderTree)->Unit(benchmark::kMicrosecond);

// The same from the bytes, ending with the map a card view is given.
void BM_CardAtLimitsFromBytesToQmlMap(benchmark::State &state) {
    const QByteArray bytes = QJsonDocument(cardAtTheLimits()).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        const auto resolution = plix::resolveAttachedCard(QJsonDocument::fromJson(bytes).object());
        QVariantMap map = resolution.tree->root.toVariantMap();
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_CardAtLimitsFromBytesToQmlMap)->Unit(benchmark::kMicrosecond);

} // namespace
