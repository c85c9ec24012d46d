/*
 * Carries a page's calls to the command table and the shell's events back to the page. Both invoke
 * and listen hand out a promise whose resolve and reject functions wait in pending_ under a number
 * until settle takes them out. A command runs as a coroutine that can finish before invoke returns
 * or long after. Events arrive by signal and are filtered by window label, then by name. When the
 * engine is destroyed, engine_ becomes null and traffic in both directions stops.
 */
#include "shell/bridge/shell_bridge.h"

#include "shell/app_config.h"
#include "shell/bridge/shell_events.h"
#include "shell/commands/command_dispatcher.h"
#include "shell/shell_log.h"
#include "shell/url_opener.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

#include <mutex>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

// Bridges by engine; only touched on the GUI thread.
QHash<const QQmlEngine *, ShellBridge *> &bridges() {
    // The QML singleton factory is handed only an engine, so this process-wide map is how it finds
    // the matching bridge.
    static QHash<const QQmlEngine *, ShellBridge *> map;
    return map;
}

} // namespace

ShellBridge::ShellBridge(QQmlEngine *engine, QString windowLabel, const CommandDispatcher &dispatcher,
                         ShellEvents &events, const UrlOpener &urlOpener, const AppConfig &config, QObject *parent)
    : QObject(parent), engine_(engine), windowLabel_(std::move(windowLabel)), dispatcher_(dispatcher),
      urlOpener_(urlOpener), config_(config) {
    // One bridge per engine: inserting a second would replace the first in the map.
    Q_ASSERT(!bridges().contains(engine));
    bridges().insert(engine, this);
    // Without this the engine could take ownership of the bridge, as a singleton instance or
    // through newQObject in listen, and delete an object that C++ manages.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    connect(&events, &ShellEvents::emitted, this, &ShellBridge::deliver);
    // The page's promises and handlers live in the engine: drop them with it.
    connect(engine, &QObject::destroyed, this, [this] {
        pending_.clear();
        listeners_.clear();
        deferredFactory_ = {};
        unlistenFactory_ = {};
        // Must run before engine_ is cleared, since the pointer is the key. It is only compared
        // here, not dereferenced, as the engine is already being torn down.
        bridges().remove(engine_);
        engine_ = nullptr;
    });
}

ShellBridge::~ShellBridge() {
    if (engine_)
        bridges().remove(engine_);
}

void ShellBridge::registerQmlModule() {
    static std::once_flag once;
    // QML type registration is global to the process, so it is done once however many windows call
    // this.
    std::call_once(once, [] {
        qmlRegisterSingletonType<ShellBridge>("Plix.Shell", 1, 0, "DesktopShell",
                                              [](QQmlEngine *engine, QJSEngine *) -> QObject * {
                                                  // Gives null when the engine has no bridge, so the
                                                  // bridge must be constructed before a page first
                                                  // uses the singleton.
                                                  return bridges().value(engine);
                                              });
    });
}

QString ShellBridge::productName() const {
    return config_.productName;
}
QString ShellBridge::appVersion() const {
    return config_.version;
}
QString ShellBridge::bundleIdentifier() const {
    return config_.bundleIdentifier;
}
QString ShellBridge::buildNumber() const {
    return config_.buildNumber;
}

void ShellBridge::setCapabilities(const DesktopCaps &caps) {
    // The first call emits even if caps equals the default value, because capabilitiesKnown
    // changes from false to true.
    if (capabilitiesKnown_ && caps == capabilities_)
        return;
    capabilities_ = caps;
    capabilitiesKnown_ = true;
    emit capabilitiesChanged();
}

// A JavaScript promise can only be settled through the functions passed to its executor. The
// executor runs synchronously, so the helper script can store both on an object and return them
// with the promise. The script is evaluated once per bridge and then called for each promise.
QJSValue ShellBridge::newPromise(quint64 *id) {
    if (deferredFactory_.isUndefined()) {
        deferredFactory_ = engine_->evaluate(
            u"(function () { var d = {}; d.promise = new Promise(function (resolve, reject) {"
            " d.resolve = resolve; d.reject = reject; }); return d; })"_s);
    }
    const QJSValue deferred = deferredFactory_.call();
    *id = nextPromise_++;
    pending_.emplace(*id, Pending{deferred.property(u"resolve"_s), deferred.property(u"reject"_s)});
    return deferred.property(u"promise"_s);
}

// An unknown or already settled id is ignored, so a promise is settled at most once.
void ShellBridge::settle(quint64 id, bool ok, const QJSValue &value) {
    const auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    const Pending pending = std::move(it->second);
    // Removed before calling into JavaScript, so that code re-entering the bridge no longer finds
    // this entry.
    pending_.erase(it);
    QJSValue(ok ? pending.resolve : pending.reject).call({value});
}

QJSValue ShellBridge::invoke(const QString &command, const QJSValue &args) {
    if (!engine_)
        return {};
    quint64 id = 0;
    // The promise must be registered before run starts, because a synchronous command settles it
    // before run returns.
    QJSValue promise = newPromise(&id);
    // Arrays and functions also count as objects in JavaScript, so they are excluded by name.
    // Undefined and null pass and become an empty object below.
    if (!args.isUndefined() && !args.isNull() && (!args.isObject() || args.isArray() || args.isCallable())) {
        settle(id, false, QJSValue(u"invalid args for command `%1`: expected an object"_s.arg(command)));
        return promise;
    }
    const QJsonObject object = QJsonValue::fromVariant(args.toVariant()).toObject();
    run(command, object, id);
    return promise;
}

// Parameters are taken by value because the coroutine can outlive the call to invoke that started
// it.
QCoro::Task<> ShellBridge::run(QString command, QJsonObject args, quint64 id) {
    // The bridge may be deleted while the command is suspended; this guard lives in the coroutine
    // frame and turns null then.
    QPointer<ShellBridge> self(this);
    QJsonValue result;
    QString failure;
    bool ok = false;
    try {
        // An unknown command, a bad argument and a failure in the command itself all surface here
        // as exceptions.
        result = co_await dispatcher_.invoke(command, std::move(args), CallContext{windowLabel_});
        ok = true;
    } catch (const Error &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // self is tested first, since reading engine_ on a deleted bridge would be invalid.
    if (!self || !engine_)
        co_return;
    // Only the log text is cut to 200 characters; the page receives the whole message.
    if (!ok)
        qCInfo(lcShell).noquote() << "command" << command << "rejected:" << failure.left(200);
    settle(id, ok, ok ? engine_->toScriptValue(result) : QJSValue(failure));
}

QJSValue ShellBridge::listen(const QString &name, const QJSValue &handler) {
    if (!engine_)
        return {};
    quint64 promiseId = 0;
    QJSValue promise = newPromise(&promiseId);
    if (!handler.isCallable()) {
        settle(promiseId, false, QJSValue(u"listen: the handler is not a function"_s));
        return promise;
    }
    // Ids only increase, so the ordered map delivers events in the order of registration.
    const int listenerId = nextListener_++;
    listeners_.emplace(listenerId, std::make_pair(name, handler));
    if (unlistenFactory_.isUndefined()) {
        unlistenFactory_ = engine_->evaluate(
            u"(function (bridge, id) { return function () { bridge.unlisten(id); }; })"_s);
    }
    // The page gets a closure over the bridge and the id, so it need not keep the number itself.
    // The handler is already registered when the promise resolves.
    settle(promiseId, true, unlistenFactory_.call({engine_->newQObject(this), listenerId}));
    return promise;
}

// Erasing an absent id does nothing, so the returned function may be called twice.
void ShellBridge::unlisten(int listenerId) {
    listeners_.erase(listenerId);
}

void ShellBridge::deliver(const QString &name, const QJsonValue &payload, const QString &target) {
    if (!engine_ || (!target.isEmpty() && target != windowLabel_))
        return;
    // A handler may unlisten (itself or others) while we deliver.
    std::vector<int> ids;
    for (const auto &[id, entry] : listeners_) {
        if (entry.first == name)
            ids.push_back(id);
    }
    // Each id is looked up again: if handler 1 removes handler 2, handler 2 is skipped. A handler
    // added during delivery is not in ids and first hears the next event.
    for (const int id : ids) {
        const auto it = listeners_.find(id);
        if (it == listeners_.end())
            continue;
        // Copied out of the map, because the handler may erase its own entry while it runs.
        QJSValue handler = it->second.second;
        const QJSValue event = engine_->toScriptValue(QJsonObject{{u"payload"_s, payload}});
        const QJSValue result = handler.call({event});
        // A failing handler is logged and the remaining ones still run.
        if (result.isError())
            qCWarning(lcShell).noquote() << "event handler for" << name << "failed:" << result.toString();
    }
}

void ShellBridge::openExternalUrl(const QString &url) {
    urlOpener_.open(url);
}

bool ShellBridge::openLink(const QString &url, int modifiers) {
    // The parsed URL serves the decision only; the opener receives the original string.
    const LinkClick click{.url = QUrl(url), .modifiers = Qt::KeyboardModifiers::fromInt(modifiers)};
    if (!opensInSystemHandler(click))
        return false;
    urlOpener_.open(url);
    return true;
}

} // namespace plix::shell
