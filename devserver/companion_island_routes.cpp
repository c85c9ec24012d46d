/*
 * Registers the HTTP routes through which a member changes the agent of one space and opens a
 * private AI conversation in it. Each handler takes the space number from the path and calls
 * requireMember before it reads the body or touches the space, so an outsider gets a 404 and
 * changes nothing. The settings are columns of the spaces row, while the remembered reply-mode
 * answers live in memory. Handlers hold a reference to the ServiceContext, which must outlive
 * them.
 */
#include "devserver/companion_island_routes.h"

#include "core/time/clock.h"
#include "devserver/api_error.h"
#include "devserver/clock_offset.h"
#include "devserver/database.h"
#include "devserver/json_input.h"
#include "devserver/router.h"
#include "devserver/service_context.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtSql/QSqlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

struct Persona {
    QString code;
    QString label;
};
// The order matters: options are sent to clients in this order, and the first entry is the
// fallback of personaJson, so the list must never be empty.
const QList<Persona> &personas() {
    static const QList<Persona> list = {{u"cheerful"_s, u"Cheerful"_s},
                                        {u"calm"_s, u"Calm"_s},
                                        {u"witty"_s, u"Witty"_s},
                                        {u"wise"_s, u"Wise"_s}};
    return list;
}

// An empty or unknown code, such as a null column read as text, gives the first persona, cheerful.
// The recursion ends after one step because that code is in the list.
QJsonObject personaJson(const QString &code) {
    for (const Persona &p : personas()) {
        if (p.code == code)
            return {{u"code"_s, p.code}, {u"label"_s, p.label}};
    }
    return personaJson(personas().first().code);
}

// A space that doesn't exist and one where the user has no seat give the same 404, so the answer
// doesn't tell them apart.
void requireMember(Database &db, const QString &spaceNo, const QString &userNo) {
    if (!db.scalar(u"SELECT 1 FROM space_seats WHERE space_no = ? AND user_no = ?"_s, {spaceNo, userNo}).isValid())
        throw ApiError::notFound(u"No such island."_s);
}

} // namespace

void addCompanionIslandRoutes(Router &router, ServiceContext &context) {
    // Answers already given per idempotency key: a repeated request changes nothing more.
    auto answered = std::make_shared<QHash<QString, QJsonObject>>();

    router.add("PUT", u"/api/spaces/{}/agent/reply-mode"_s, Access::User,
               [&context, answered](const RouteContext &route) {
                   const QString spaceNo = route.params.at(0);
                   requireMember(context.db, spaceNo, route.user().userNo);
                   const QString key = QString::fromUtf8(route.request.header("idempotency-key"));
                   // Looked up before the body is parsed, so a repeat gets the stored answer
                   // whatever its body holds.
                   if (!key.isEmpty() && answered->contains(key))
                       return QJsonValue(answered->value(key));
                   const QString mode = input::requireString(input::jsonObject(route.request.body), u"replyMode"_s);
                   if (mode != u"FREE"_s && mode != u"MENTION_ONLY"_s)
                       throw ApiError::badRequest(u"replyMode must be FREE or MENTION_ONLY."_s);
                   context.db.exec(u"UPDATE spaces SET agent_reply_mode = ? WHERE space_no = ?"_s, {mode, spaceNo});
                   const QJsonObject result{{u"replyMode"_s, mode}};
                   // Stored after the update, so a request refused with 400 leaves its key free
                   // for another try.
                   if (!key.isEmpty())
                       answered->insert(key, result);
                   return QJsonValue(result);
               });
    router.add("GET", u"/api/spaces/{}/agent/personas"_s, Access::User, [&context](const RouteContext &route) {
        const QString spaceNo = route.params.at(0);
        requireMember(context.db, spaceNo, route.user().userNo);
        QJsonArray options;
        for (const Persona &p : personas())
            options.append(QJsonObject{{u"code"_s, p.code}, {u"label"_s, p.label}});
        const QString current =
            context.db.scalar(u"SELECT agent_persona FROM spaces WHERE space_no = ?"_s, {spaceNo}).toString();
        return QJsonValue(QJsonObject{{u"current"_s, personaJson(current)}, {u"options"_s, options}});
    });
    router.add("PUT", u"/api/spaces/{}/agent/persona"_s, Access::User, [&context](const RouteContext &route) {
        const QString spaceNo = route.params.at(0);
        requireMember(context.db, spaceNo, route.user().userNo);
        const QJsonObject body = input::jsonObject(route.request.body);
        input::requireString(body, u"conversationId"_s);
        const QString code = input::requireString(body, u"persona"_s);
        if (std::none_of(personas().begin(), personas().end(), [&](const Persona &p) { return p.code == code; }))
            throw ApiError::badRequest(u"Unknown persona."_s);
        // Must be read before the update, or the comparison for "changed" would see the new code
        // on both sides.
        const QString before =
            context.db.scalar(u"SELECT agent_persona FROM spaces WHERE space_no = ?"_s, {spaceNo}).toString();
        context.db.exec(u"UPDATE spaces SET agent_persona = ? WHERE space_no = ?"_s, {code, spaceNo});
        return QJsonValue(QJsonObject{{u"current"_s, personaJson(code)}, {u"changed"_s, before != code}});
    });
    router.add("PUT", u"/api/spaces/{}/agent"_s, Access::User, [&context](const RouteContext &route) {
        const QString spaceNo = route.params.at(0);
        requireMember(context.db, spaceNo, route.user().userNo);
        const QJsonObject body = input::jsonObject(route.request.body);
        const QString name = input::requireString(body, u"name"_s).trimmed();
        // Counts code points, not UTF-16 units: 32 emoji of two units each pass, though
        // QString::size() would say 64. Trimming comes first, so a name of blanks is refused.
        if (name.isEmpty() || name.toUcs4().size() > 32)
            throw ApiError::badRequest(u"The name must have 1 to 32 characters."_s);
        context.db.exec(u"UPDATE spaces SET agent_name = ? WHERE space_no = ?"_s, {name, spaceNo});
        // An omitted avatar leaves the stored one as it is.
        if (const auto avatar = input::optionalString(body, u"avatar"_s))
            context.db.exec(u"UPDATE spaces SET agent_avatar = ? WHERE space_no = ?"_s, {*avatar, spaceNo});
        return QJsonValue(QJsonObject{{u"name"_s, name}});
    });
    router.add("POST", u"/api/spaces/{}/direct-ai"_s, Access::User, [&context](const RouteContext &route) {
        const QString spaceNo = route.params.at(0);
        const QString userNo = route.user().userNo;
        requireMember(context.db, spaceNo, userNo);
        // The join on the user's own participant row gives each member a separate conversation. A
        // second call finds it and returns the same id.
        const QVariant known = context.db.scalar(
            u"SELECT c.conversation_id FROM conversations c JOIN participants p ON p.conversation_id ="
            " c.conversation_id WHERE c.space_no = ? AND c.conversation_type = 'DIRECT_AI' AND p.user_no = ?"_s,
            {spaceNo, userNo});
        if (known.isValid())
            return QJsonValue(QJsonObject{{u"conversationId"_s, known.toString()}});
        // The conversation, both participants and the counter steps are stored together. If a
        // statement throws, the guard's destructor rolls them all back.
        Transaction tx(context.db);
        // The name is copied into the title and the participant row, so a later rename through the
        // agent route doesn't reach this conversation.
        const QString agentName =
            context.db.scalar(u"SELECT COALESCE(agent_name, 'Octopus') FROM spaces WHERE space_no = ?"_s, {spaceNo})
                .toString();
        // A fresh counter gives c3001, then c3002.
        const QString id = u"c"_s + QString::number(context.db.nextValue(u"conversation"_s, 3001));
        context.db.exec(u"INSERT INTO conversations (conversation_id, conversation_type, space_no, title, created_at)"
                        " VALUES (?, 'DIRECT_AI', ?, ?, ?)"_s,
                        {id, spaceNo, agentName, context.clock.wallMs()});
        // The user's row carries a user number and a null display name; the agent's row is the
        // reverse.
        const auto participant = [&](const QString &type, const QVariant &user, const QVariant &name) {
            context.db.exec(u"INSERT INTO participants (participant_id, conversation_id, participant_type, user_no,"
                            " display_name) VALUES (?, ?, ?, ?, ?)"_s,
                            {u"p"_s + QString::number(context.db.nextValue(u"participant"_s, 4001)), id, type, user,
                             name});
        };
        participant(u"USER"_s, userNo, QVariant());
        participant(u"AI_AGENT"_s, QVariant(), agentName);
        tx.commit();
        return QJsonValue(QJsonObject{{u"conversationId"_s, id}});
    });
}

} // namespace plix::devserver
