#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_requests.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <functional>

namespace plix {

class Clock;
class UrlLauncher;

inline constexpr qint64 kLinkCheckTimeoutMs = 15'000;

enum class LinkOpenOutcome {
    Opened,
    Invalid,     // not a web link: "Can't open this link"
    Refused,     // the service said no: "Can't open this link"
    CheckFailed, // no answer in time, or an error: "Network unavailable, try again later"
    NotOpened,   // the system would not open it
};

struct LinkOpenerDeps {
    Clock *clock = nullptr;
    std::function<QCoro::Task<bool>(ImLinkCheck, AbortSignal)> check; // the service's link check
    UrlLauncher *launcher = nullptr;
    QStringList trustedSuffixes;
};

// Opens links found in messages. A trusted host opens at once; any other
// waits for the service's check, which fails closed: a time-out or an error
// opens nothing, and only real answers are kept (per URL, for the run).
class LinkOpener {
public:
    explicit LinkOpener(LinkOpenerDeps deps);

    QCoro::Task<LinkOpenOutcome> open(QString text, QString messageId = {}, AbortSignal signal = {});
    // The answers of another account are not this one's.
    void forgetAnswers() { answers_->clear(); }

private:
    LinkOpenerDeps deps_;
    std::shared_ptr<QHash<QString, bool>> answers_ = std::make_shared<QHash<QString, bool>>();
};

} // namespace plix
