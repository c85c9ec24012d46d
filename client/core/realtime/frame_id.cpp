/*
 * Joins time, a process-wide counter and random characters into an id; the atomic counter alone
 * keeps ids of one run apart, even within the same millisecond.
 */
#include "core/realtime/frame_id.h"

#include <QtCore/QRandomGenerator>

#include <atomic>

using namespace Qt::StringLiterals;

namespace plix {

QString makeFrameId(qint64 wallMs) {
    static std::atomic<quint64> counter{0};
    static constexpr char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
    QString random(8, Qt::Uninitialized);
    for (QChar &c : random)
        c = QChar(kDigits[QRandomGenerator::global()->bounded(36)]);
    return u"web-"_s + QString::number(wallMs, 36) + u'-' + QString::number(++counter) + u'-' + random;
}

} // namespace plix
