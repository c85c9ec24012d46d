/*
 * Looks a command up by name, checks its arguments against the declared list and runs its
 * synchronous or asynchronous handler. Both kinds are reached through one coroutine, so a caller
 * awaits them alike and receives failures as exceptions at that await.
 */
#include "shell/commands/command_dispatcher.h"

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

bool hasType(const QJsonValue &value, ArgType type) {
    switch (type) {
    case ArgType::Boolean:
        return value.isBool();
    case ArgType::Number:
        return value.isDouble();
    case ArgType::String:
        return value.isString();
    case ArgType::NullableString:
        // Null is accepted only here and under Any; a plain String rejects it.
        return value.isString() || value.isNull();
    case ArgType::Any:
        return true;
    }
    return false;
}

QString typeName(ArgType type) {
    switch (type) {
    case ArgType::Boolean:
        return u"a boolean"_s;
    case ArgType::Number:
        return u"a number"_s;
    case ArgType::String:
        return u"a string"_s;
    case ArgType::NullableString:
        return u"a string or null"_s;
    case ArgType::Any:
        return u"a JSON value"_s;
    }
    return {};
}

} // namespace

CommandError::CommandError(QString message) : Error(u"CommandError"_s, std::move(message)) {}

void CommandDispatcher::add(Command command) {
    // invoke picks the handler by testing run first, so exactly one of the two must be set.
    Q_ASSERT(bool(command.run) != bool(command.runAsync));
    // The key is copied first because the command, name included, is moved into the map. Adding an
    // existing name replaces its entry.
    const QString name = command.name;
    commands_.insert_or_assign(name, std::move(command));
}

bool CommandDispatcher::contains(const QString &name) const {
    return commands_.count(name) != 0;
}

// The pointer refers to the map's own node, which stays in place when other commands are added.
const Command *CommandDispatcher::find(const QString &name) const {
    const auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

// Stops at the first argument at fault, in declared order. Keys that no spec mentions are ignored.
void CommandDispatcher::checkArgs(const Command &command, const QJsonObject &args) {
    for (const auto &spec : command.args) {
        const auto it = args.constFind(spec.key);
        // An argument that may be null may also be left out: both mean "none".
        if (it == args.constEnd() && spec.type == ArgType::NullableString)
            continue;
        const QString prefix = u"invalid args `%1` for command `%2`: "_s.arg(spec.key, command.name);
        // Any accepts null as a value, but the key itself must still be present.
        if (it == args.constEnd())
            throw CommandError(prefix + u"command %1 missing required key %2"_s.arg(command.name, spec.key));
        if (!hasType(*it, spec.type))
            throw CommandError(prefix + u"expected %1"_s.arg(typeName(spec.type)));
    }
}

QCoro::Task<QJsonValue> CommandDispatcher::invoke(QString name, QJsonObject args, CallContext context) const {
    const Command *command = find(name);
    if (!command)
        throw CommandError(u"command %1 not found"_s.arg(name));
    // Must precede both handlers, which read their arguments without checking types again.
    checkArgs(*command, args);
    if (command->run)
        co_return command->run(args, context);
    co_return co_await command->runAsync(std::move(args), std::move(context));
}

} // namespace plix::shell
