#pragma once

#include "core/async/single_flight.h"
#include "core/http/http_session.h"

#include <functional>

namespace plix::test {

// A session whose refresh is single flight, like the real controller's.
// `refresh` computes the token the refresh installs (default: unchanged).
class FakeSession final : public HttpSession {
public:
    QString token;
    QString user;
    int refreshCount = 0;
    std::function<QCoro::Task<QString>()> refresh;

    QString accessToken() const override { return token; }
    QString userNo() const override { return user; }
    QCoro::Task<> refreshSession() override {
        return flight_.run([this]() -> QCoro::Task<> {
            ++refreshCount;
            if (refresh)
                token = co_await refresh();
        });
    }

private:
    SingleFlight<void> flight_;
};

} // namespace plix::test
