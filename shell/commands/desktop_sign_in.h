#pragma once

#include "shell/commands/command_dispatcher.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

namespace plix::shell {

// The browser sign-in, once it is set up. Until then the commands answer as
// an unconfigured build does.
class DesktopSignIn {
public:
    virtual ~DesktopSignIn() = default;
    virtual bool configured(const CallContext &context) const = 0;
    // The identity token; throws CommandError with the failure code.
    virtual QCoro::Task<QString> login(CallContext context) = 0;
    virtual void cancel(const CallContext &context) = 0;
};

} // namespace plix::shell
