// What a screen reader gets: the real program on a virtual display, with the
// AT-SPI bridge on, read through the accessibility bus of a session bus of
// the test's own. Every control has a name; signing in is done by pressing
// and typing through the same interfaces; inbox rows say their unread count
// and last message.
#include "support/devserver_fixture.h"
#include "support/private_session_bus.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One object of the accessibility tree: its bus name and path.
struct Node {
    // Object paths are unique only within one bus connection, and each application on the
    // accessibility bus has its own, so a path means nothing without this name.
    QString service;
    QDBusObjectPath path;
};

// Written as a D-Bus structure of a string and an object path, the form AT-SPI uses for object
// references. The field order is the wire format and must match the reader below.
QDBusArgument &operator<<(QDBusArgument &out, const Node &node) {
    out.beginStructure();
    out << node.service << node.path;
    out.endStructure();
    return out;
}

// Mirrors the writer field by field; a different order would no longer fit the structure's
// signature.
const QDBusArgument &operator>>(const QDBusArgument &in, Node &node) {
    in.beginStructure();
    in >> node.service >> node.path;
    in.endStructure();
    return in;
}

} // namespace

// Must stand outside the unnamed namespace, because the macro specialises a Qt template at global
// scope. Registering Node with QtDBus depends on it.
Q_DECLARE_METATYPE(Node)

namespace {

// Used both as the timeout of a single D-Bus call and as the deadline of the polling loops and
// process starts.
constexpr int kWaitMs = 20'000;
// The interface that answers GetChildren and GetRoleName and owns the Name property.
const QString kAccessible = u"org.a11y.atspi.Accessible"_s;

// Asks without blocking the event loop, so a slow bus never stalls the test
// past its deadline.
QDBusMessage ask(QDBusConnection &bus, const QDBusMessage &call) {
    // The timeout also ends the wait below: a call without an answer finishes with an error reply,
    // so the loop cannot hang for ever.
    QDBusPendingCall pending = bus.asyncCall(call, kWaitMs);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // A call that has already finished needs no loop; its reply can be taken straight away.
    if (!watcher.isFinished())
        loop.exec();
    // This may be an error message instead of a reply. Callers either check the type or read the
    // arguments with defaults.
    return watcher.reply();
}

// Reads and operates the accessibility tree over a connection of its own. Nodes are plain
// addresses and nothing is cached: each question is a D-Bus round trip, so every walk sees the
// tree as it is at that moment, and a node found earlier may be gone by the time it is used. Tests
// usually go through waitFor(), which repeats controls() until a match shows, and then pass the
// node to press() or setText().
class AtspiReader {
public:
    explicit AtspiReader(const QString &address)
        : bus_(QDBusConnection::connectToBus(address, u"plix-a11y-reader"_s)) {
        // Tells QtDBus how a node and a list of nodes are marshalled, using the stream operators
        // above.
        qDBusRegisterMetaType<Node>();
        qDBusRegisterMetaType<QList<Node>>();
    }
    // Takes the name out of Qt's table of connections. The link itself closes once bus_, the
    // remaining reference, is destroyed right after this body. The name must be the one given in
    // the constructor.
    ~AtspiReader() { QDBusConnection::disconnectFromBus(u"plix-a11y-reader"_s); }

    bool connected() const { return bus_.isConnected(); }
    QString error() const { return bus_.lastError().message(); }

    QList<Node> children(const Node &node) {
        const QDBusMessage reply = ask(
            bus_, QDBusMessage::createMethodCall(node.service, node.path.path(), kAccessible, u"GetChildren"_s));
        // A failed call counts as having no children, so a node that disappears during a walk just
        // ends its branch.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        QList<Node> out;
        // QtDBus hands over the array of structures still packed; streaming it out is what turns
        // it into nodes.
        reply.arguments().constFirst().value<QDBusArgument>() >> out;
        return out;
    }
    QString roleName(const Node &node) {
        const QDBusMessage reply = ask(
            bus_, QDBusMessage::createMethodCall(node.service, node.path.path(), kAccessible, u"GetRoleName"_s));
        return reply.arguments().value(0).toString();
    }
    QString name(const Node &node) {
        // Name is a property, not a method, so it is read through the standard Properties
        // interface. The answer is wrapped in a D-Bus variant, which is why it is unpacked twice
        // below.
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(),
                                                           u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        call << kAccessible << u"Name"_s;
        const QDBusMessage reply = ask(bus_, call);
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    // The default action (press) of a button.
    bool press(const Node &node) {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(), u"org.a11y.atspi.Action"_s,
                                                           u"DoAction"_s);
        // DoAction takes the index of the action, and 0 is the first one the object offers.
        call << 0;
        return ask(bus_, call).arguments().value(0).toBool();
    }
    // Replaces the field's whole contents in one call, with no key events. The result is the
    // application's own answer on whether it took the text.
    bool setText(const Node &node, const QString &text) {
        QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(),
                                                           u"org.a11y.atspi.EditableText"_s, u"SetTextContents"_s);
        call << text;
        return ask(bus_, call).arguments().value(0).toBool();
    }

    // A snapshot: role and name are those read during the walk, while node can still be used
    // afterwards to press or fill the control.
    struct Control {
        Node node;
        QString role;
        QString name;
    };
    // Every button, field, tab and list item under `root`, breadth first.
    QList<Control> controls(const Node &root) {
        // Role names are compared exactly. Text fields can appear under two of them, "entry" and
        // "text".
        static const QStringList roles = {u"push button"_s, u"entry"_s,    u"text"_s,
                                          u"list item"_s,   u"page tab"_s, u"check box"_s};
        QList<Control> out;
        QList<Node> pending = children(root);
        // The cap bounds the walk if the tree is very large or keeps changing, since each node
        // visited costs at least two round trips. The root itself is not examined, only what lies
        // below it.
        for (int visited = 0; !pending.isEmpty() && visited < 3'000; ++visited) {
            const Node node = pending.takeFirst();
            const QString role = roleName(node);
            // The name is asked for only when the role matters, which saves a round trip for each
            // container and label.
            if (roles.contains(role))
                out.append({node, role, name(node)});
            // Children go to the back of the queue, which gives the breadth-first order. Those of
            // a matching control are queued too, so a button inside a list item is still found.
            pending.append(children(node));
        }
        return out;
    }
    // Waits until a control with this role whose name contains `name` shows.
    std::optional<Control> waitFor(const Node &root, const QString &role, const QString &name) {
        // Each round walks the tree afresh and returns the first match in breadth-first order. The
        // name need only contain the text, so a row that also speaks its unread count is found by
        // its title alone. The deadline is checked between walks, so a slow walk can finish after
        // it.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            for (const Control &control : controls(root)) {
                if (control.role == role && control.name.contains(name))
                    return control;
            }
            // qWait keeps the event loop running during the pause, unlike a plain sleep.
            QTest::qWait(150);
        }
        return std::nullopt;
    }

private:
    QDBusConnection bus_;
};

// Runs the real program with everything it depends on: a private session bus, a demo server, a
// virtual display and the accessibility bus launcher. The order matters: the environment is filled
// in first, then server, display and launcher start, and the client comes last because it needs
// the addresses of the others.
class AtspiTree : public ::testing::Test {
protected:
    // Also runs after a failed ASSERT, so processes that never started are skipped. The client
    // goes first, before the display and the launcher it depends on. Waiting after kill() lets
    // each process end before its QProcess is destroyed.
    void TearDown() override {
        for (QProcess *process : {&client, &display, &launcher}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5'000);
            }
        }
    }

    // Xvfb picks a free display and writes its number to the given descriptor.
    QString startDisplay() {
        // The display number arrives on standard output, so Xvfb's messages on standard error must
        // not be mixed into it.
        display.setProcessChannelMode(QProcess::SeparateChannels);
        display.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1200x800x24"_s, u"-nolisten"_s,
                                 u"tcp"_s});
        if (!display.waitForStarted(kWaitMs))
            return {};
        // The number may come in pieces; only a full line is complete. A line "99" becomes the
        // display name ":99".
        while (!display.canReadLine()) {
            if (!display.waitForReadyRead(kWaitMs))
                return {};
        }
        return u":"_s + QString::fromUtf8(display.readLine().trimmed());
    }

    // The accessibility bus's address, once the launcher offers it.
    QString startAccessibilityBus() {
        // The environment is copied here, so HOME and the session bus address must have been set
        // before this call.
        launcher.setProcessEnvironment(environment);
        launcher.start(u"/usr/libexec/at-spi-bus-launcher"_s, {u"--launch-immediately"_s});
        if (!launcher.waitForStarted(kWaitMs))
            return {};
        QDBusConnection session = QDBusConnection::connectToBus(bus.address(), u"plix-a11y-session"_s);
        QString address;
        QElapsedTimer waited;
        waited.start();
        // A started process has not necessarily claimed its bus name yet, so early calls may fail
        // and are repeated every 50 ms until an address arrives or time runs out.
        while (address.isEmpty() && waited.elapsed() < kWaitMs) {
            const QDBusMessage reply = ask(session, QDBusMessage::createMethodCall(
                                                        u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s,
                                                        u"GetAddress"_s));
            // An error can carry its text as the first argument, which must not be taken for an
            // address.
            if (reply.type() == QDBusMessage::ReplyMessage)
                address = reply.arguments().value(0).toString();
            if (address.isEmpty())
                QTest::qWait(50);
        }
        QDBusConnection::disconnectFromBus(u"plix-a11y-session"_s);
        return address;
    }

    // Declared first and therefore destroyed last: the bus and the home directory outlive the
    // processes that use them.
    plix::test::PrivateSessionBus bus;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The demo data supplies the account that signs in and the inbox row the test looks for.
    plix::test::DevServerFixture server{{.seedDemo = true}};
    QProcess display;
    QProcess launcher;
    QProcess client;
};

TEST_F(AtspiTree, AScreenReaderSignsInAndHearsTheInbox) {
    // A program counts as present if it is found as an executable or exists as a file, which
    // covers both the bare name looked up in PATH and the absolute path.
    for (const char *program : {"Xvfb", "/usr/libexec/at-spi-bus-launcher"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty() &&
                     !QFile::exists(QString::fromLatin1(program)))
            << program << " is missing: scripts/install-deps brings it";
    ASSERT_FALSE(bus.address().isEmpty());
    ASSERT_TRUE(home.isValid());
    // The launcher and the program keep their sockets and settings in a home of the test's own.
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
    // Launcher and client both get this address, which is how they meet on the private bus and
    // stay off the desktop's own.
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    const QString screen = startDisplay();
    ASSERT_FALSE(screen.isEmpty()) << "Xvfb did not start";
    const QString a11yAddress = startAccessibilityBus();
    ASSERT_FALSE(a11yAddress.isEmpty()) << "the accessibility bus did not start";

    // A copy, so the display settings reach the client only.
    QProcessEnvironment clientEnvironment = environment;
    clientEnvironment.insert(u"DISPLAY"_s, screen);
    clientEnvironment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Makes Qt turn its accessibility bridge on even though no screen reader has announced itself.
    clientEnvironment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    client.setProcessEnvironment(clientEnvironment);
    // Puts errors and normal output in one stream, which the inbox failure message below prints.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QString::fromUtf8(PLIX_BINARY),
                 {u"--profile"_s, home.path() + u"/profile"_s, u"--api-origin"_s, server.origin().toString(),
                  u"--ws-url"_s, server.wsUrl().toString()});
    ASSERT_TRUE(client.waitForStarted(kWaitMs));

    AtspiReader reader(a11yAddress);
    ASSERT_TRUE(reader.connected()) << a11yAddress.toStdString() << ": " << reader.error().toStdString();
    // The registry's root has the running applications as its children, so a search from here
    // needs no knowledge of the client's bus name.
    const Node registry{u"org.a11y.atspi.Registry"_s, QDBusObjectPath(u"/org/a11y/atspi/accessible/root"_s)};

    // The first screen: every control has a name.
    ASSERT_TRUE(reader.waitFor(registry, u"push button"_s, u"Continue with Email"_s))
        << "the first screen never showed on the accessibility bus";
    // The wait above has to come first: an empty tree has no unnamed controls and would pass this
    // check without proving anything.
    QStringList unnamed;
    for (const AtspiReader::Control &control : reader.controls(registry)) {
        if (control.name.trimmed().isEmpty())
            unnamed << control.role + u" at "_s + control.node.path.path();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", "_s).toStdString();

    // Signed in through the same interfaces a screen reader's user has: press,
    // type, press; the code step submits itself at the sixth digit.
    const auto email = reader.waitFor(registry, u"push button"_s, u"Continue with Email"_s);
    // Controls are looked up again at every step, because each press can replace the screen and
    // the nodes on it.
    ASSERT_TRUE(email && reader.press(email->node));
    const auto field = reader.waitFor(registry, u"text"_s, u"Email address"_s);
    ASSERT_TRUE(field) << "no named email field";
    ASSERT_TRUE(reader.setText(field->node, u"ava@plix.test"_s));
    const auto send = reader.waitFor(registry, u"push button"_s, u"Send code"_s);
    ASSERT_TRUE(send && reader.press(send->node));
    const auto code = reader.waitFor(registry, u"text"_s, u"Verification code"_s);
    // On failure the roles and names that were visible are listed, which shows which screen the
    // sign-in stopped at.
    if (!code) {
        QStringList seen;
        for (const AtspiReader::Control &control : reader.controls(registry))
            seen << control.role + u": "_s + control.name;
        FAIL() << "no named code field; " << seen.join(u"; "_s).toStdString();
    }
    ASSERT_TRUE(reader.setText(code->node, plix::test::DevServerFixture::kFixedOtp));

    // The inbox: a row says its island, its unread count and its last message;
    // the Messages tab says its count.
    const auto row = reader.waitFor(registry, u"list item"_s, u"Ava & Ben"_s);
    // This is the first proof that the sign-in worked, so the client's own output is added to the
    // controls seen.
    if (!row) {
        QStringList seen;
        for (const AtspiReader::Control &control : reader.controls(registry))
            seen << control.role + u": "_s + control.name;
        FAIL() << "the inbox rows never showed; " << seen.join(u"; "_s).toStdString() << "\n"
               << client.readAll().toStdString();
    }
    EXPECT_TRUE(row->name.contains(u"unread"_s)) << row->name.toStdString();
    const auto tab = reader.waitFor(registry, u"page tab"_s, u"Messages"_s);
    ASSERT_TRUE(tab);
    EXPECT_TRUE(tab->name.contains(u"unread"_s)) << tab->name.toStdString();
    // Emptied so that names reported for the first screen are not blamed on the inbox.
    unnamed.clear();
    for (const AtspiReader::Control &control : reader.controls(registry)) {
        if (control.name.trimmed().isEmpty())
            unnamed << control.role + u" at "_s + control.node.path.path();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << "unnamed in the inbox: " << unnamed.join(u", "_s).toStdString();
}

} // namespace
