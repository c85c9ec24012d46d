// The chat's row model under a real ListView in a window (offscreen):
// opening a cached conversation of 10,000 messages to its first drawn frame
// (goal under 30 ms), one realtime message to its drawn row (goal under 2 ms
// of client work), and the memory left after opening 20 conversations of
// 1,000 messages each and scrolling each to its start (goal under 60 MB
// above the start). Each runs twice: with a stand-in delegate that declares
// the row contract's properties and draws its text (the model and the list
// alone), and with the chat's own MessageRow from the compiled pages.
#include "app/chat/row_harness.h"
#include "app/features/chat/timeline_model.h"
#include "core/chat/conversation_store.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Base of all message times: message n is stamped n minutes after it, so message 10,000 falls
// exactly on the "now" that texts() returns.
constexpr qint64 kStartMs = 1'700'000'000'000;

// The view fills each required property from the model role of the same name. BottomToTop puts
// index 0 at the bottom edge, so the end of the model is at the top. Row heights follow the
// wrapped text, which makes the list lay out real text to know how many rows fit.
const char kListQml[] = R"(
import QtQuick
ListView {
    id: list
    width: 800; height: 800
    verticalLayoutDirection: ListView.BottomToTop
    reuseItems: true
    cacheBuffer: 600
    delegate: Item {
        id: row
        required property string messageId
        required property string kind
        required property string text
        required property string senderName
        required property bool mine
        required property bool showSender
        required property string timeText
        required property var media
        required property var reactions
        required property var quote
        required property string sendState
        required property bool highlighted
        width: list.width
        height: line.implicitHeight + 12
        Text {
            id: line
            x: 16; width: parent.width - 32
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: (row.showSender ? row.senderName + "  " : "") + row.text
        }
    }
}
)";

// A message is built from its id and sequence number alone, so every run sees the same data. Each
// sequence number divisible by 3 is sent by p-me, the others by p-them.
plix::ImMessage record(const QString &conversationId, qint64 seq) {
    plix::ImMessage r;
    r.messageId = u"m-%1-%2"_s.arg(conversationId).arg(seq);
    r.conversationId = conversationId;
    r.conversationSeq = seq;
    r.messageType = u"TEXT"_s;
    r.senderParticipantId = seq % 3 ? u"p-them"_s : u"p-me"_s;
    r.currentVersion = 1;
    r.displayStatus = plix::DisplayStatus::Normal;
    const QString text = u"Message %1 about the tide, the boats and the weather"_s.arg(seq);
    r.displayPayload = QJsonObject{{u"text"_s, text}};
    r.displayTextPreview = text;
    r.serverReceivedAt =
        QDateTime::fromMSecsSinceEpoch(kStartMs + seq * 60'000, Qt::UTC).toString(Qt::ISODateWithMs);
    return r;
}

// Both ends are included: 901 to 1000 gives 100 messages, hence the + 1 in the reserve.
QList<plix::ImMessage> records(const QString &conversationId, qint64 from, qint64 to) {
    QList<plix::ImMessage> out;
    out.reserve(to - from + 1);
    for (qint64 seq = from; seq <= to; ++seq)
        out << record(conversationId, seq);
    return out;
}

// Translation returns the key itself and the clock stands still, so row texts depend on neither a
// language catalog nor the day of the run.
plix::app::TimelineModel::Texts texts() {
    return {.translate = [](QStringView key) { return key.toString(); },
            .locale = u"en-US"_s,
            .nowMs = [] { return kStartMs + 10'000LL * 60'000; }};
}

double pssMib() {
    QFile file(u"/proc/self/smaps_rollup"_s);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The colon keeps lines such as "Pss_Anon:" from matching. The value is in kB, so "Pss:
        // 20480 kB" gives 20.0.
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

const char kRealRowsQml[] = R"(
import QtQuick
ListView {
    width: 800; height: 800
    verticalLayoutDirection: ListView.BottomToTop
    reuseItems: true
    cacheBuffer: 600
    delegate: MessageRow {}
}
)";

// One window with the list, reused by every iteration: the stand-in rows in
// a bare engine, or the real rows with the root's singletons.
struct Screen {
    // Members are destroyed in reverse order, so the list goes before the window and engine it
    // lives in. Either rows is set, or engine and ownWindow are.
    std::unique_ptr<plix::app::test::RowHarness> rows;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> ownWindow;
    // Not owned: points to the harness's view or to ownWindow.
    QQuickWindow *window = nullptr;
    std::unique_ptr<QQuickItem> list;

    explicit Screen(bool realRows) {
        if (realRows) {
            rows = std::make_unique<plix::app::test::RowHarness>();
            window = &rows->view();
            list.reset(rows->createFromText(kRealRowsQml));
            if (!list)
                qFatal("the list does not load: %s", qPrintable(rows->errors.join(u'\n')));
        } else {
            engine = std::make_unique<QQmlEngine>();
            ownWindow = std::make_unique<QQuickWindow>();
            window = ownWindow.get();
            QQmlComponent component(engine.get());
            component.setData(kListQml, QUrl(u"qrc:/bench/list.qml"_s));
            list.reset(qobject_cast<QQuickItem *>(component.create()));
            if (!list)
                qFatal("the list does not load: %s", qPrintable(component.errorString()));
            list->setParentItem(window->contentItem());
        }
        window->resize(800, 800);
        window->show();
        // The first frame is drawn here, without a model, so the cost of first showing the window
        // stays out of the measurements.
        waitForFrame();
    }
    // The list lets go of its model while the window and the engine still exist.
    ~Screen() { list->setProperty("model", QVariant()); }

    // Asks for an update, so a frame comes even when nothing changed, and runs the event loop
    // until it is swapped. After 5 s it returns without one, so a stalled window shows as a time
    // near 5,000 ms instead of a hang.
    void waitForFrame() {
        bool swapped = false;
        auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
        window->requestUpdate();
        QElapsedTimer limit;
        limit.start();
        while (!swapped && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
    }
    void show(QObject *model) {
        list->setProperty("model", QVariant::fromValue(model));
        waitForFrame();
    }
};

void seedParticipants(plix::ConversationStore &store, const QString &id) {
    store.seedParticipants(id, u"p-me"_s,
                           {{.participantId = u"p-me"_s, .participantType = u"USER"_s, .displayName = u"Ava"_s},
                            {.participantId = u"p-them"_s, .participantType = u"USER"_s, .displayName = u"Dana"_s}});
}

// Filling the store is setup; the timed part is building the row model over 10,000 stored messages
// and drawing the first frame from it. Screen and store are shared by the iterations, the model is
// new in each.
void BM_OpenCachedConversationOf10000ToFirstFrame(benchmark::State &state) {
    Screen screen(state.range(0) != 0);
    plix::ConversationStore store;
    const QString id = u"c-open"_s;
    auto release = store.markOpen(id);
    store.seed(id, records(id, 1, 10'000), false);
    seedParticipants(store, id);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        plix::app::TimelineModel model(id, store, texts());
        screen.show(&model);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Detached after the time is taken, and before the model goes out of scope at the end of
        // the iteration.
        screen.list->setProperty("model", QVariant());
    }
}
BENCHMARK(BM_OpenCachedConversationOf10000ToFirstFrame)->ArgName("realRows")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One timer gives three readings per message: after the merge, after the list has handled its
// posted events, and after the frame. The second is the reported time; the other two become
// averages in the counters.
void BM_RealtimeMessageToItsRow(benchmark::State &state) {
    Screen screen(state.range(0) != 0);
    plix::ConversationStore store;
    const QString id = u"c-live"_s;
    auto release = store.markOpen(id);
    store.seed(id, records(id, 1, 10'000), false);
    seedParticipants(store, id);
    plix::app::TimelineModel model(id, store, texts());
    screen.show(&model);
    qint64 seq = 10'000;
    double toFrameMs = 0;
    double modelUs = 0;
    for (auto _ : state) {
        // Built before the timer starts. The pre-increment makes the first new message 10,001,
        // directly after the seeded ones.
        const plix::ImMessage next = record(id, ++seq);
        QElapsedTimer timer;
        timer.start();
        // The client's work: the merge, the row model and the list's new row.
        store.mergeRecord(next);
        modelUs += double(timer.nsecsElapsed()) / 1e3;
        screen.list->polish();
        // Delivers what the merge and the polish request have posted, so this work counts in the
        // iteration time and not in the wait for the frame.
        QCoreApplication::sendPostedEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Comes after SetIterationTime, so the wait for the swap reaches only toFrameMs.
        screen.waitForFrame();
        toFrameMs += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["toFrameMs"] = benchmark::Counter(toFrameMs / double(state.iterations()));
    state.counters["mergeAndRowsUs"] = benchmark::Counter(modelUs / double(state.iterations()));
}
BENCHMARK(BM_RealtimeMessageToItsRow)->ArgName("realRows")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TwentyConversationsOfAThousandOpenedAndScrolledToTheirStart(benchmark::State &state) {
    for (auto _ : state) {
        Screen screen(state.range(0) != 0);
        plix::ConversationStore store;
        // Taken once the window, the list and the empty store exist, so the growth leaves out
        // their cost.
        const double before = pssMib();
        for (int c = 0; c < 20; ++c) {
            const QString id = u"c-%1"_s.arg(c);
            seedParticipants(store, id);
            auto release = store.markOpen(id);
            // The newest page, then older pages back to the first message.
            store.seed(id, records(id, 901, 1000), true);
            plix::app::TimelineModel model(id, store, texts());
            screen.show(&model);
            // Pages of 100 from 801–900 down to 1–100: nine of them, which with the first page
            // make 1,000 messages. The last argument turns false at the page starting with message
            // 1, as nothing older remains.
            for (qint64 from = 801; from >= 1; from -= 100)
                store.extendOlder(id, records(id, from, from + 99), from > 1);
            // The end of a bottom-to-top list is its top, here the oldest message. The frame wait
            // that follows lets the rows there be made and drawn.
            QMetaObject::invokeMethod(screen.list.get(), "positionViewAtEnd");
            screen.waitForFrame();
            // The model is local to this pass, so the list must drop it before the scope ends.
            screen.list->setProperty("model", QVariant());
            release();
        }
        // No exec() loop runs here, and processEvents alone leaves such deleteLater() objects
        // waiting. Freeing them now keeps them out of the growth.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.counters["pssGrowthMiB"] = benchmark::Counter(pssMib() - before);
    }
}
// One iteration, since a second would start from a heap the first had already grown, and the
// counter is overwritten, not summed.
BENCHMARK(BM_TwentyConversationsOfAThousandOpenedAndScrolledToTheirStart)->ArgName("realRows")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Made first because the screens need it for their windows, and because it takes Qt's own
    // options out of argv before unrecognized ones are reported.
    QGuiApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
