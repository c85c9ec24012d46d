#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace plix::shell {

inline constexpr qsizetype kMaxCallbackBytes = 8192;

// What the browser's redirect to the loopback listener said.
struct CallbackOutcome {
    enum class Kind { Code, Cancelled, ProviderDenied, Invalid };
    Kind kind = Kind::Invalid;
    QString code; // set for Code only

    // A code, a refusal or a provider error ends the wait; anything else is
    // answered and the listener keeps waiting.
    bool endsWait() const { return kind != Kind::Invalid; }
};

// Reads one request head (`request` holds everything up to and including the
// blank line) against the flow's listener address ("127.0.0.1:<port>"), its
// random callback path and its `state`.
CallbackOutcome parseCallback(const QByteArray &request, const QString &host, const QString &callbackPath,
                              const QString &state);

// The whole plain-text answer the browser tab shows: the closing page for a
// request that ends the wait, the invalid-callback page otherwise.
QByteArray callbackAnswer(bool endsWait);

} // namespace plix::shell
