#pragma once

#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <optional>

namespace plix::shell {

// The unread total on the launcher's icon, as the
// com.canonical.Unity.LauncherEntry Update signal docks and task bars
// listen for. 0 hides the count.
class LauncherBadge {
public:
    LauncherBadge(QDBusConnection bus, const QString &desktopFileName);

    void setCount(qint64 count);

    static QString objectPathFor(const QString &desktopFileName);

private:
    QDBusConnection bus_;
    QString appUri_;
    QString path_;
    std::optional<qint64> sent_;
};

} // namespace plix::shell
