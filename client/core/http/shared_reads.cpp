/*
 * Wraps another HttpClient and lets GETs marked shareLatest use one running request or a recent
 * answer. request() finds the entry for the path and query, then picks a read of its own, the kept
 * answer or the flight. A GET sent to the inner client passes through ownRead(), which numbers it
 * and offers its answer to the entry. Entries are held by shared_ptr, so a write or a change of
 * scope can drop them from the map while their requests still run.
 */
#include "core/http/shared_reads.h"

#include "core/async/single_flight.h"
#include "core/time/clock.h"

#include <QtCore/QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

struct Kept {
    QJsonValue answer;
    quint64 read = 0; // which read of the request, in the order they started
    qint64 answeredAt = 0;
};

struct SharedRead {
    QString path;
    SingleFlight<QJsonValue> flight;
    quint64 started = 0;
    std::optional<Kept> kept;

    void keep(const QJsonValue &answer, quint64 read, qint64 now) {
        // A slow read must not replace a newer one: if read 2 answers before read 1, `kept->read`
        // is 2 and read 1's answer is dropped when it comes.
        if (!kept || read > kept->read)
            kept = Kept{answer, read, now};
    }
};

QString requestKey(const QString &path, const QueryParams &query) {
    QString key = path;
    for (const auto &[name, value] : query.entries()) {
        // Null and absent values are skipped as buildRequestUrl() skips them, so such an entry
        // does not split requests that go to the same URL.
        if (!value.isNull() && !value.isUndefined())
            key += u'\n' + name + u'=' + queryValueText(value);
    }
    return key;
}

class SharedReadHttpClient final : public HttpClient {
public:
    SharedReadHttpClient(HttpClient &inner, SharedReadsConfig config) : inner_(inner), config_(std::move(config)) {}

    QCoro::Task<QJsonValue> request(HttpMethod method, QString path, RequestOptions options) override {
        if (method != HttpMethod::Get) {
            forgetUnder(path);
            return inner_.request(method, std::move(path), std::move(options));
        }
        std::shared_ptr<SharedRead> read = entryFor(path, options.query);
        const qint64 now = config_.clock->monotonicMs();
        if (!options.shareLatest)
            return ownRead(&inner_, read, config_.clock, std::move(path), std::move(options));
        // Age counts from the arrival of the answer: with the default freshMs, one that came at
        // 10000 ms is handed out up to and including 13000.
        if (!read->flight.isRunning() && read->kept && now - read->kept->answeredAt <= config_.freshMs)
            return keptAnswer(read->kept->answer);
        AbortSignal callerSignal = options.signal;
        options.shareLatest = false;
        return read->flight.run(
            [inner = &inner_, clock = config_.clock, read, path, options](AbortSignal work) mutable {
                // The flight's signal takes the place of the first caller's; otherwise that caller
                // leaving would end the request for those who joined it.
                options.signal = work;
                return ownRead(inner, read, clock, path, options);
            },
            std::move(callerSignal));
    }

private:
    static QCoro::Task<QJsonValue> keptAnswer(QJsonValue answer) { co_return answer; }

    static QCoro::Task<QJsonValue> ownRead(HttpClient *inner, std::shared_ptr<SharedRead> read, Clock *clock,
                                           QString path, RequestOptions options) {
        const quint64 number = ++read->started;
        auto call = inner->request(HttpMethod::Get, std::move(path), std::move(options));
        QJsonValue answer = co_await std::move(call);
        // Not reached when the request throws, so a failure leaves the last kept answer in place.
        read->keep(answer, number, clock->monotonicMs());
        co_return answer;
    }

    std::shared_ptr<SharedRead> entryFor(const QString &path, const QueryParams &query) {
        const QString scope = config_.scope();
        if (scope != scope_) {
            // Another account: nothing kept belongs to it.
            scope_ = scope;
            reads_.clear();
        }
        auto &read = reads_[requestKey(path, query)];
        if (!read) {
            read = std::make_shared<SharedRead>();
            read->path = path;
        }
        return read;
    }

    // A write under a path makes what was read there old; a request still
    // running is left to its callers but no longer joined.
    void forgetUnder(const QString &path) {
        for (auto it = reads_.begin(); it != reads_.end();) {
            // The stored path has no query, so all query variants go together. A write to "/a/b/c"
            // drops reads of "/a/b" and "/a", but not of "/a/b/c/d".
            if (path == (*it)->path || path.startsWith((*it)->path + u'/'))
                it = reads_.erase(it);
            else
                ++it;
        }
    }

    HttpClient &inner_;
    SharedReadsConfig config_;
    QString scope_;
    QHash<QString, std::shared_ptr<SharedRead>> reads_;
};

} // namespace

std::unique_ptr<HttpClient> createSharedReadHttpClient(HttpClient &inner, SharedReadsConfig config) {
    return std::make_unique<SharedReadHttpClient>(inner, std::move(config));
}

} // namespace plix
