#pragma once

// A launch store over the real HTTP client on a fake transport, a memory
// store that can hold its reads, and a manual clock.

#include "core/env/debug_access.h"
#include "core/http/http_client.h"
#include "core/launch/display_locale_store.h"
#include "core/launch/launch_api.h"
#include "core/launch/launch_store.h"
#include "core/time/manual_clock.h"

#include "core/env/gated_store.h"
#include "core/http/fake_transport.h"
#include "support/await.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

namespace plix::test {

class LaunchFixture : public ::testing::Test {
protected:
    FakeTransport transport;
    ManualClock clock;
    GatedStore storage;
    QString origin = QStringLiteral("https://api.test");
    bool recruitmentSupported = false;

    // Aborted requests settle from the event loop: let them finish while
    // everything they touch still exists.
    void TearDown() override { drainEvents(); }

    std::unique_ptr<HttpClient> http = createHttpClient(HttpClientConfig{
        .baseUrl = [this] { return origin; },
        .transport = &transport,
        .getContext = [] { return RequestContext{QStringLiteral("token"), std::nullopt}; },
        .clock = &clock,
    });
    LaunchApi api{*http, QStringLiteral("1.11.1"), [this] { return recruitmentSupported; }};
    DisplayLocaleStore locale{{.storage = &storage,
                               .clock = &clock,
                               .http = http.get(),
                               .market = Market::Overseas,
                               .preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; }}};
    DebugAccessStore debug{storage};
    LaunchStore store{{.api = &api,
                       .storage = &storage,
                       .clock = &clock,
                       .displayLocale = &locale,
                       .debugAccess = &debug,
                       .apiOrigin = [this] { return origin; },
                       .groupRecruitmentSupported = [this] { return recruitmentSupported; },
                       .market = Market::Overseas}};

    // Requests whose URL path is `path`, in the order sent.
    QList<TransportRequest> sentTo(const QString &path) const {
        QList<TransportRequest> found;
        for (const TransportRequest &request : transport.sent) {
            if (QUrl(request.url).path() == path)
                found << request;
        }
        return found;
    }

    // Answers the oldest unanswered request to `path` with `data`, or fails
    // the test; then lets the waiting coroutines run.
    void answer(const QString &path, const QJsonValue &data, int code = 0) {
        for (const auto &pending : transport.pending) {
            if (QUrl(pending->request.url).path() != path || pending->reply.isSettled())
                continue;
            const QJsonObject envelope{{QStringLiteral("code"), code},
                                       {QStringLiteral("message"), QString()},
                                       {QStringLiteral("data"), data}};
            pending->reply.resolve(TransportResponse{200, true, QJsonDocument(envelope).toJson()});
            drainEvents();
            return;
        }
        ADD_FAILURE() << "no request waiting for " << path.toStdString();
    }

    QString cached(const std::optional<QString> &userNo) const {
        return storage.memory.entries().value(LaunchStore::cacheKey(userNo));
    }
};

inline QJsonObject jsonObject(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace plix::test
