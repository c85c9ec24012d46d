#include "core/logging/log_handler.h"

#include "core/logging/redact.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// The handler that was installed before ours; messages may come from any thread.
std::atomic<QtMessageHandler> nextHandler{nullptr};

void redactingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const QString clean = redactSecrets(message);
    if (const QtMessageHandler next = nextHandler.load()) {
        next(type, context, clean);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, clean).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

} // namespace

void installLogHandler() {
    // Rules from QT_LOGGING_RULES are applied after these, so they still win.
    QLoggingCategory::setFilterRules(u"*.debug=false"_s);
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qSetMessagePattern(u"%{time yyyy-MM-ddTHH:mm:ss.zzz} %{type} %{category}: %{message}"_s);
    const QtMessageHandler previous = qInstallMessageHandler(redactingHandler);
    if (previous != redactingHandler)
        nextHandler.store(previous);
}

} // namespace plix
