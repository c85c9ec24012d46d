/*
 * Writes UTF-8 lines to standard error and flushes after each one, so that a line is out before
 * whatever happens next.
 */
#include "devserver/log.h"

#include <cstdio>

using namespace Qt::StringLiterals;

namespace plix::devserver::log {

void info(const QString &line) {
    const QByteArray bytes = (line + u"\n"_s).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void otpCode(const QString &maskedTarget, const QString &code) {
    info(u"code for "_s + maskedTarget + u": "_s + code);
}

} // namespace plix::devserver::log
