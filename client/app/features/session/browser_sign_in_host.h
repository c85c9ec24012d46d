#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace plix::app {

// The shell's sign-in through the system browser, as the sign-in screen sees
// it. Failures throw plix::Error whose message() is the shell's short code
// ("cancelled", "timeout", ...).
class BrowserSignInHost {
public:
    virtual ~BrowserSignInHost() = default;

    virtual QCoro::Task<bool> configured() = 0;
    // The provider's ID token.
    virtual QCoro::Task<QString> login() = 0;
    // Ends a running flow; does nothing otherwise.
    virtual void cancel() = 0;
};

} // namespace plix::app
