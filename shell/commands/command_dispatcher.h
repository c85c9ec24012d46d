#pragma once

#include "core/errors/error.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <vector>

namespace plix::shell {

// A rejected native command. message() is the value the client's promise is
// rejected with: a short code ("unavailable") or a text naming the command
// and the argument at fault.
class CommandError : public Error {
public:
    explicit CommandError(QString message);
};

enum class ArgType { Boolean, Number, String, NullableString, Any };

struct ArgSpec {
    QString key;
    ArgType type;
};

// Who is calling: the label of the window whose page made the call.
struct CallContext {
    QString windowLabel;
};

// One entry of the native command table. Exactly one of `run` (answers at
// once, on the main thread) and `runAsync` is set. Handlers receive the
// arguments already checked against `args`.
struct Command {
    QString name;
    std::vector<ArgSpec> args;
    std::function<QJsonValue(const QJsonObject &, const CallContext &)> run;
    std::function<QCoro::Task<QJsonValue>(QJsonObject, CallContext)> runAsync;
};

// The in-process native command table: exact, case-sensitive names; every
// argument is checked before the command runs, so a bad call changes nothing.
class CommandDispatcher {
public:
    void add(Command command);
    bool contains(const QString &name) const;
    const Command *find(const QString &name) const;

    // Throws CommandError for an unknown name, a missing or ill-typed argument
    // or a rejection by the command itself.
    QCoro::Task<QJsonValue> invoke(QString name, QJsonObject args, CallContext context) const;

    // The check alone (throws like invoke).
    static void checkArgs(const Command &command, const QJsonObject &args);

private:
    std::map<QString, Command> commands_;
};

} // namespace plix::shell
