// plix-devserver: the local Plix service for tests and `make run`.
#include "core/errors/error.h"
#include "devserver/log.h"
#include "devserver/options.h"
#include "devserver/quit_signals.h"
#include "devserver/service.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void printLine(FILE *stream, const QString &line) {
    const QByteArray bytes = (line + u"\n"_s).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Output to a pipe is usually buffered in blocks; without the flush the address line could
    // stay unseen while the event loop runs.
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"plix-devserver"_s);
    plix::devserver::quitOnSignals(app);
    const auto parsed = plix::devserver::parseOptions(QCoreApplication::arguments());
    // The parser may ask to stop instead of giving options; exit code 0 puts its text on standard
    // output, other codes on standard error.
    if (const auto *exit = std::get_if<plix::devserver::OptionsExit>(&parsed)) {
        printLine(exit->exitCode == 0 ? stdout : stderr, exit->text);
        return exit->exitCode;
    }
    const auto &options = std::get<plix::devserver::ServerOptions>(parsed);
    int status = 0;
    try {
        // Built inside the try block so that a plix::Error from its constructor is reported below,
        // and so that it is destroyed before the last log line.
        plix::devserver::Service service(options);
        QString error;
        if (!service.listen(&error)) {
            printLine(stderr, u"plix-devserver: cannot listen: "_s + error);
            return 1;
        }
        if (!options.address.isLoopback())
            plix::devserver::log::info(u"warning: listening beyond the loopback interface"_s);
        QString host = options.address.toString();
        if (options.address.protocol() == QAbstractSocket::IPv6Protocol)
            host = u"["_s + host + u"]"_s;
        // Printed only after listen() has succeeded, so whoever waits for this line can connect.
        printLine(stdout, u"listening http://"_s + host + u":"_s + QString::number(service.port()));
        printLine(stdout, u"admin key "_s + service.adminKey());
        status = app.exec();
    } catch (const plix::Error &error) {
        printLine(stderr, u"plix-devserver: "_s + error.message());
        return 1;
    }
    // The service is gone with its read workers.
    plix::devserver::log::info(u"stopped"_s);
    return status;
}
