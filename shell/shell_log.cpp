#include "shell_log.h"

using namespace Qt::StringLiterals;

namespace plix::shell {

Q_LOGGING_CATEGORY(lcShell, "plix.shell", QtInfoMsg)

void installShellLogging() {
    QLoggingCategory::setFilterRules(u"*.debug=false"_s);
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(u"%{time yyyy-MM-ddTHH:mm:ss.zzz} %{type} %{category}: %{message}"_s);
}

} // namespace plix::shell
