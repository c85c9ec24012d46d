// Building chat rows: 50 delegates of mixed kinds made and laid out, as a
// chat screen does when it opens on a page of messages (no frame drawn).
// A quarter of the texts carry a link (those are selectable text edits from
// the start; the others are drawn texts until the pointer comes over them).
#include "app/chat/row_harness.h"

#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickItem>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QVariantMap rowRoles(int i) {
    const QString kinds[] = {u"text"_s, u"text"_s, u"markdown"_s, u"image"_s, u"text"_s,
                             u"timeLabel"_s, u"voice"_s, u"system"_s, u"text"_s, u"sticker"_s};
    const QString kind = kinds[i % std::size(kinds)];
    return {
        {u"messageId"_s, u"m%1"_s.arg(i)}, {u"clientMessageId"_s, u""_s}, {u"kind"_s, kind},
        {u"text"_s, kind == u"markdown" ? u"<p>Low tide at <strong>six</strong>, see <a href=\"https://plix.test/t\">the "
                                          u"table</a></p>"_s
                      : i % 4 == 1 ? u"Message %1 about the reef trip, https://plix.test/reef and more"_s.arg(i)
                                   : u"Message %1 about the reef trip, and when we meet at the pier"_s.arg(i)},
        {u"senderName"_s, i % 2 ? u"Ava Reef"_s : u"Ben"_s}, {u"senderAvatar"_s, u""_s},
        {u"senderRole"_s, u"member"_s}, {u"mine"_s, i % 3 == 0}, {u"showSender"_s, i % 4 == 0},
        {u"timeText"_s, u"10:24"_s}, {u"sentAt"_s, 1.7e12 + i},
        {u"media"_s, QVariantMap{{u"state"_s, u"pending"_s}, {u"width"_s, 1200}, {u"height"_s, 900},
                                 {u"durationMs"_s, 12'000}}},
        {u"card"_s, QVariant()}, {u"reactions"_s, QVariantList()},
        {u"quote"_s, i % 7 == 0 ? QVariant(QVariantMap{{u"senderName"_s, u"Ava"_s}, {u"text"_s, u"quoted"_s},
                                                        {u"state"_s, u"AVAILABLE"_s}})
                                : QVariant()},
        {u"sendState"_s, u""_s}, {u"uploadProgress"_s, 0.0}, {u"retryable"_s, false},
        {u"highlighted"_s, false}, {u"edited"_s, i % 5 == 0},
    };
}

void BM_FiftyMixedRows(benchmark::State &state) {
    plix::app::test::RowHarness h;
    QList<QVariantMap> roles;
    for (int i = 0; i < 50; ++i)
        roles << rowRoles(i);
    // The first rows pay for compiling the pages and the fonts' first use.
    for (const QVariantMap &r : roles)
        delete h.create(u"MessageRow.qml"_s, r);
    for (auto _ : state) {
        QList<QQuickItem *> rows;
        qreal height = 0;
        for (const QVariantMap &r : roles) {
            QQuickItem *row = h.create(u"MessageRow.qml"_s, r);
            row->setWidth(480);
            height += row->height();
            rows << row;
        }
        benchmark::DoNotOptimize(height);
        state.PauseTiming();
        qDeleteAll(rows);
        state.ResumeTiming();
    }
    state.counters["rows"] = 50;
}
BENCHMARK(BM_FiftyMixedRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
