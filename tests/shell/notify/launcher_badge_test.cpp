#include "shell/notify/launcher_badge.h"
#include "support/await.h"
#include "support/private_session_bus.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

using namespace plix::shell;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// A dock listening for launcher entries on a connection of its own.
class DockListener : public QObject {
    Q_OBJECT
public:
    QList<QVariantList> updates;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"dock"_s);
    ~DockListener() override { QDBusConnection::disconnectFromBus(u"dock"_s); }
    bool listen() {
        return bus.connect(QString(), QString(), u"com.canonical.Unity.LauncherEntry"_s, u"Update"_s, this,
                           SLOT(onUpdate(QDBusMessage)));
    }
public Q_SLOTS:
    void onUpdate(const QDBusMessage &message) { updates.append(message.arguments()); }
};

TEST(LauncherBadge, SendsTheCountOnlyWhenItChangesAndHidesItAtZero) {
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    DockListener dock;
    ASSERT_TRUE(dock.listen());
    LauncherBadge badge(QDBusConnection::sessionBus(), u"com.example.plix"_s);
    for (qint64 count : {3, 3, 0, -2, 150})
        badge.setCount(count);
    ASSERT_TRUE(waitUntil([&] { return dock.updates.size() == 3; }));
    drainEvents();
    ASSERT_EQ(dock.updates.size(), 3);
    const QVariantList expected[] = {
        {u"application://com.example.plix.desktop"_s, QVariantMap{{u"count"_s, 3}, {u"count-visible"_s, true}}},
        {u"application://com.example.plix.desktop"_s, QVariantMap{{u"count"_s, 0}, {u"count-visible"_s, false}}},
        {u"application://com.example.plix.desktop"_s, QVariantMap{{u"count"_s, 150}, {u"count-visible"_s, true}}},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dock.updates[i].value(0).toString(), expected[i].value(0).toString()) << i;
        const QVariantMap props = qdbus_cast<QVariantMap>(dock.updates[i].value(1));
        const QVariantMap wanted = expected[i].value(1).toMap();
        EXPECT_EQ(props.value(u"count"_s).toLongLong(), wanted.value(u"count"_s).toLongLong()) << i;
        EXPECT_EQ(props.value(u"count-visible"_s).toBool(), wanted.value(u"count-visible"_s).toBool()) << i;
    }
}

} // namespace

#include "launcher_badge_test.moc"
