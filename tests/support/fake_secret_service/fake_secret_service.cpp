// A stand-in for the desktop's secret service (org.freedesktop.secrets) on a
// test's private session bus: the calls QtKeychain's libsecret backend makes
// for a plain-text session (open a session, create, search, get and delete
// items, unlock through a prompt), in one of these moods:
//   open      keeps secrets in memory, as an unlocked keyring does
//   locked    the default collection is locked and its unlock prompt is
//             dismissed, as with no one at the screen to type the password
//   refusing  creating an item is refused
//   silent    never answers, as a hung service
// Prints "ready" once it owns the name.
#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

using Attributes = QMap<QString, QString>;

// The wire form of a secret: (session, parameters, value, content type).
struct Secret {
    // The order of the four members is the wire order, D-Bus signature (oayays); both operators
    // below must keep to it.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// Reads in exactly the order the other operator writes, or the fields would be taken from the
// wrong places.
const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using SecretsByItem = QMap<QDBusObjectPath, Secret>;

} // namespace

// The macro specialises a Qt template and so must stand at global scope, which is why the unnamed
// namespace is closed and opened again around it.
Q_DECLARE_METATYPE(Secret)
Q_DECLARE_METATYPE(SecretsByItem)

namespace {

// The other object paths lie below this one, so a single registration with SubPath in main()
// covers them.
const QString kRoot = u"/org/freedesktop/secrets"_s;
const QString kCollection = u"/org/freedesktop/secrets/collection/login"_s;
const QString kDefaultAlias = u"/org/freedesktop/secrets/aliases/default"_s;
const QString kSession = u"/org/freedesktop/secrets/session/s1"_s;
const QString kPrompt = u"/org/freedesktop/secrets/prompt/u1"_s;
// The path "/" is how the protocol says that no prompt is needed.
const QDBusObjectPath kNoPrompt(u"/"_s);

enum class Mood { Open, Locked, Refusing, Silent };

// What is kept of a stored secret. The session is left out because getSecrets() fills it in on
// each read.
struct Item {
    Attributes attributes;
    QByteArray value;
    QString contentType;
};

// A virtual object receives calls for its whole path tree as raw messages, so one handler can
// serve the service, collection, items and prompt without an adaptor for each. The mood is fixed
// at construction, and stored items live only in memory.
class FakeSecretService final : public QDBusVirtualObject {
public:
    explicit FakeSecretService(Mood mood) : mood_(mood) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        if (mood_ == Mood::Silent) {
            // Returning true marks the call as handled, so QtDBus sends no error of its own and
            // the caller waits until its own time-out.
            message.setDelayedReply(true); // and never answered
            return true;
        }
        const QDBusMessage reply = answer(message, connection);
        connection.send(reply);
        return true;
    }

private:
    // Chooses by member name alone; the interface is not looked at, and the path matters only to
    // Delete, Prompt and the property calls. A name not listed gets UnknownMethod, so a client
    // sees an error at once and does not hang.
    QDBusMessage answer(const QDBusMessage &message, const QDBusConnection &connection) {
        const QString member = message.member();
        const QString path = message.path();
        const QVariantList args = message.arguments();
        if (member == u"GetAll"_s || member == u"Get"_s)
            return message.createReply(properties(path, member, args));
        if (member == u"OpenSession"_s)
            return openSession(message);
        if (member == u"SearchItems"_s)
            return searchItems(message);
        if (member == u"GetSecrets"_s)
            return getSecrets(message);
        if (member == u"Unlock"_s)
            return unlock(message);
        if (member == u"CreateItem"_s)
            return createItem(message);
        if (member == u"Delete"_s) {
            // Removing an unknown path does nothing and is still answered as a success.
            items_.remove(path);
            return message.createReply(QVariant::fromValue(kNoPrompt));
        }
        if (member == u"Prompt"_s) {
            // Nobody can type the password: the prompt is dismissed.
            QDBusMessage completed = QDBusMessage::createSignal(path, u"org.freedesktop.Secret.Prompt"_s,
                                                                u"Completed"_s);
            // The first value, true, means dismissed; the second is the result, here an empty list
            // of unlocked objects.
            completed << true << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<QDBusObjectPath>())));
            // The signal leaves before the reply to Prompt itself, which handleMessage() sends
            // only after this method returns.
            connection.send(completed);
            return message.createReply();
        }
        return message.createErrorReply(u"org.freedesktop.DBus.Error.UnknownMethod"_s, u"Not offered here"_s);
    }

    QVariant properties(const QString &path, const QString &member, const QVariantList &args) const {
        QVariantMap all;
        // Only the root lists collections. Any other path, an item's too, is described as the
        // login collection, with the lock state taken from the mood.
        if (path == kRoot) {
            all.insert(u"Collections"_s, QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kCollection)}));
        } else {
            all.insert(u"Locked"_s, mood_ == Mood::Locked);
            all.insert(u"Label"_s, u"Login"_s);
        }
        // Get carries the interface and then the property name, hence index 1, and wants one value
        // wrapped in a variant. GetAll takes the whole map.
        if (member == u"Get"_s)
            return QVariant::fromValue(QDBusVariant(all.value(args.value(1).toString())));
        return all;
    }

    QDBusMessage openSession(const QDBusMessage &message) const {
        // Only plain-text sessions: libsecret then asks for one of those.
        if (message.arguments().value(0).toString() != u"plain"_s)
            return message.createErrorReply(u"org.freedesktop.DBus.Error.NotSupported"_s, u"Plain only"_s);
        // Each caller is given the same session path, the one getSecrets() later writes into its
        // secrets.
        return message.createReply(
            QVariantList{QVariant::fromValue(QDBusVariant(QString())), QVariant::fromValue(QDBusObjectPath(kSession))});
    }

    QDBusMessage searchItems(const QDBusMessage &message) const {
        const auto wanted = qdbus_cast<Attributes>(message.arguments().value(0));
        QList<QDBusObjectPath> found;
        // An item matches when it has all the wanted attributes; extra ones do not matter. A
        // search for {user: a} finds an item with {user: a, server: b}, and an empty search finds
        // everything.
        for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
            bool matches = true;
            for (auto attribute = wanted.cbegin(); attribute != wanted.cend(); ++attribute)
                matches = matches && it->attributes.value(attribute.key()) == attribute.value();
            if (matches)
                found << QDBusObjectPath(it.key());
        }
        const QList<QDBusObjectPath> none;
        const bool locked = mood_ == Mood::Locked;
        // The reply is two lists, unlocked and then locked. In the locked mood createItem() stores
        // nothing, so both are empty there.
        return message.createReply(
            QVariantList{QVariant::fromValue(locked ? none : found), QVariant::fromValue(locked ? found : none)});
    }

    QDBusMessage getSecrets(const QDBusMessage &message) const {
        SecretsByItem secrets;
        for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(message.arguments().value(0))) {
            // Unknown paths are left out of the reply and cause no error, so the map can be
            // smaller than the list asked for.
            if (const auto it = items_.find(path.path()); it != items_.end())
                secrets.insert(path, Secret{QDBusObjectPath(kSession), {}, it->value, it->contentType});
        }
        return message.createReply(QVariant::fromValue(secrets));
    }

    // The reply is the list of objects unlocked at once and a prompt path. When locked, the list
    // is empty and the client has to call Prompt on the path, which is then dismissed; otherwise
    // everything asked for is returned as unlocked, known or not.
    QDBusMessage unlock(const QDBusMessage &message) const {
        const auto objects = qdbus_cast<QList<QDBusObjectPath>>(message.arguments().value(0));
        if (mood_ == Mood::Locked)
            return message.createReply(QVariantList{QVariant::fromValue(QList<QDBusObjectPath>()),
                                                    QVariant::fromValue(QDBusObjectPath(kPrompt))});
        return message.createReply(QVariantList{QVariant::fromValue(objects), QVariant::fromValue(kNoPrompt)});
    }

    QDBusMessage createItem(const QDBusMessage &message) {
        // Both refusals come before anything is stored, so a failed call leaves items_ unchanged.
        if (mood_ == Mood::Locked)
            return message.createErrorReply(u"org.freedesktop.Secret.Error.IsLocked"_s,
                                            u"Cannot create an item in a locked collection"_s);
        if (mood_ == Mood::Refusing)
            return message.createErrorReply(u"org.freedesktop.DBus.Error.AccessDenied"_s, u"Refused"_s);
        const QVariantList args = message.arguments();
        const auto properties = qdbus_cast<QVariantMap>(args.value(0));
        const QVariant attributesValue = properties.value(u"org.freedesktop.Secret.Item.Attributes"_s);
        // The attributes arrive as a map nested inside the property map, still in wire form, so
        // they need a cast of their own.
        const auto attributes = qdbus_cast<Attributes>(attributesValue);
        const auto secret = qdbus_cast<Secret>(args.value(1));
        QString path;
        // Here the whole attribute set must be equal, unlike the partial match in searchItems().
        // The loop stops at the first hit, and the new secret then takes over that item's path.
        for (auto it = items_.cbegin(); it != items_.cend() && path.isEmpty(); ++it) {
            if (it->attributes == attributes)
                path = it.key(); // replaced, as libsecret asks
        }
        // The first item becomes .../collection/login/1. The counter only grows, so a deleted
        // item's path is not given to a later one.
        if (path.isEmpty())
            path = kCollection + u"/"_s + QString::number(++lastItem_);
        items_.insert(path, Item{attributes, secret.value, secret.contentType});
        return message.createReply(
            QVariantList{QVariant::fromValue(QDBusObjectPath(path)), QVariant::fromValue(kNoPrompt)});
    }

    Mood mood_;
    // Keyed by full object path, the form in which clients name items in GetSecrets and Delete.
    QMap<QString, Item> items_;
    int lastItem_ = 0;
};

// An unknown or missing name falls back to the open mood, so a misspelt argument does not stop the
// service.
Mood moodFrom(const QString &name) {
    if (name == u"locked"_s)
        return Mood::Locked;
    if (name == u"refusing"_s)
        return Mood::Refusing;
    if (name == u"silent"_s)
        return Mood::Silent;
    return Mood::Open;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The types must be known to QtDBus before the first message that carries them is read or
    // written.
    qDBusRegisterMetaType<Attributes>();
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<SecretsByItem>();
    FakeSecretService service(moodFrom(app.arguments().value(1)));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so a client that waits for the name cannot call
    // too early. If either step fails the process exits with 1 and never prints "ready".
    if (!bus.registerVirtualObject(kRoot, &service, QDBusConnection::SubPath)
        || !bus.registerService(u"org.freedesktop.secrets"_s)) {
        std::fprintf(stderr, "fake secret service: cannot register on the session bus\n");
        return 1;
    }
    std::printf("ready\n");
    // Standard output is buffered in full when it goes to a pipe, so without the flush a waiting
    // test would not see the line while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
