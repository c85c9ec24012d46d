#include "shell/notify/launcher_badge.h"

#include <QtCore/QCryptographicHash>
#include <QtDBus/QDBusMessage>

using namespace Qt::StringLiterals;

namespace plix::shell {

LauncherBadge::LauncherBadge(QDBusConnection bus, const QString &desktopFileName)
    : bus_(std::move(bus)), appUri_(u"application://%1.desktop"_s.arg(desktopFileName)),
      path_(objectPathFor(desktopFileName)) {}

QString LauncherBadge::objectPathFor(const QString &desktopFileName) {
    // Listeners match on the application URI; the path only has to be ours
    // and valid, whatever characters the desktop file name has.
    const QByteArray digest = QCryptographicHash::hash(desktopFileName.toUtf8(), QCryptographicHash::Sha256);
    return u"/com/canonical/unity/launcherentry/"_s + QString::fromLatin1(digest.toHex().left(16));
}

void LauncherBadge::setCount(qint64 count) {
    count = std::max<qint64>(count, 0);
    if (sent_ == count)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(path_, u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s);
    signal << appUri_ << QVariantMap{{u"count"_s, count}, {u"count-visible"_s, count > 0}};
    if (bus_.send(signal))
        sent_ = count;
}

} // namespace plix::shell
