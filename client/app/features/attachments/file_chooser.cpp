/*
 * Asks the desktop portal over D-Bus for a file dialog and turns its answer into signals. The
 * exchange has two steps: the method call returns the path of a request object, and the user's
 * choice comes later as a Response signal on that path. request_ spans both steps and doubles as
 * the busy flag, so each way out has to clear it. The stream operators teach QtDBus the nested
 * filter structure.
 */
#include "app/features/attachments/file_chooser.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {

// The portal's filter list: a(sa(us)), each pattern (0, "*.jpg").
using Pattern = std::pair<uint, QString>;
using Filter = std::pair<QString, QList<Pattern>>;

const QStringList kPatterns = {u"*.jpg"_s, u"*.jpeg"_s, u"*.png"_s, u"*.gif"_s, u"*.webp"_s, u"*.heic"_s,
                               u"*.heif"_s, u"*.mp4"_s,  u"*.mov"_s, u"*.webm"_s, u"*.mkv"_s};

} // namespace

// The fields are written in the order of the D-Bus structure (us); QtDBus derives the type's
// signature from what is streamed here.
QDBusArgument &operator<<(QDBusArgument &arg, const Pattern &p) {
    arg.beginStructure();
    arg << p.first << p.second;
    arg.endStructure();
    return arg;
}
// Qt's type registration needs a reader as well as a writer, even though filters are just sent
// here.
const QDBusArgument &operator>>(const QDBusArgument &arg, Pattern &p) {
    arg.beginStructure();
    arg >> p.first >> p.second;
    arg.endStructure();
    return arg;
}
QDBusArgument &operator<<(QDBusArgument &arg, const Filter &f) {
    arg.beginStructure();
    arg << f.first << f.second;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, Filter &f) {
    arg.beginStructure();
    arg >> f.first >> f.second;
    arg.endStructure();
    return arg;
}

namespace plix::app {

void FileChooser::openMedia(const QString &title, const QString &filterName) {
    // Non-empty from the call until the answer or an error, which keeps a second dialog from
    // replacing the path being waited on.
    if (!request_.isEmpty())
        return;
    // The types must be known to QtDBus before the call is sent, or the filters inside the variant
    // cannot be marshalled. Repeating the registration on later calls does no harm.
    qDBusRegisterMetaType<Pattern>();
    qDBusRegisterMetaType<QList<Pattern>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
    QList<Pattern> patterns;
    for (const QString &pattern : kPatterns)
        patterns << Pattern{0, pattern};
    const QList<Filter> filters{{filterName, patterns}};
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s,
                                                       u"/org/freedesktop/portal/desktop"_s,
                                                       u"org.freedesktop.portal.FileChooser"_s, u"OpenFile"_s);
    call << QString() << title
         << QVariantMap{{u"multiple"_s, true}, {u"filters"_s, QVariant::fromValue(filters)}};
    // The ten seconds limit the wait for the request path, not the time the user spends in the
    // dialog.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 10'000), this);
    // A placeholder that marks the chooser busy until the reply brings the real path.
    request_ = u"pending"_s;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // Deleted later because this runs inside the watcher's own signal.
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            request_.clear();
            emit failed();
            return;
        }
        request_ = reply.value().path();
        QDBusConnection::sessionBus().connect(u"org.freedesktop.portal.Desktop"_s, request_,
                                              u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                                              SLOT(onResponse(uint, QVariantMap)));
    });
}

void FileChooser::onResponse(uint response, const QVariantMap &results) {
    // Has to come before the clear, since the match needs the same path that was connected.
    QDBusConnection::sessionBus().disconnect(u"org.freedesktop.portal.Desktop"_s, request_,
                                             u"org.freedesktop.portal.Request"_s, u"Response"_s, this,
                                             SLOT(onResponse(uint, QVariantMap)));
    // Cleared before chosen() goes out, so a receiver may open the next dialog at once.
    request_.clear();
    if (response != 0)
        return; // cancelled by the user
    QList<QUrl> urls;
    for (const QString &uri : results.value(u"uris"_s).toStringList()) {
        const QUrl url(uri);
        if (url.isLocalFile())
            urls << url;
    }
    emit chosen(urls);
}

} // namespace plix::app
