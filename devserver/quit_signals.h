#pragma once

#include <QtCore/QtGlobal>

QT_BEGIN_NAMESPACE
class QCoreApplication;
QT_END_NAMESPACE

namespace plix::devserver {

// SIGTERM and SIGINT end the event loop, so that the service is taken down in
// order (its read workers let go and joined) instead of dying mid-answer. Call
// it before any thread starts: the signals are blocked in every thread and
// read from a signalfd on the event loop.
void quitOnSignals(QCoreApplication &app);

} // namespace plix::devserver
