/*
 * Attaches five demo cards to agent messages already in the database, which it finds by the
 * opening words of their text. Those messages must therefore be stored first, with the same
 * wording; if one of the five is missing, no card is attached. The cards differ in kind, announce
 * mode and dependency keys, so that the demo data covers several cases.
 */
#include "devserver/card_seed.h"

#include "core/time/clock.h"
#include "devserver/card_store.h"
#include "devserver/database.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Text that is not valid JSON gives an empty object without an error, so a slip in one of the
// literals below would show only as a card without its fields.
QJsonObject parse(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

struct Found {
    QString messageId;
    QString conversationId;
};

// The agent message that starts with `prefix`.
Found agentMessage(Database &db, const QString &prefix) {
    // Comparing with substr takes the prefix literally, where LIKE would read % and _ as
    // wildcards. When several messages match, the lowest conversation_seq wins.
    auto query = db.exec(u"SELECT m.message_id, m.conversation_id FROM messages m"
                         " JOIN participants p ON p.participant_id = m.sender_participant_id"
                         " WHERE p.participant_type = 'AI_AGENT' AND substr(m.display_text_preview, 1, ?) = ?"
                         " ORDER BY m.conversation_seq LIMIT 1"_s,
                         {prefix.size(), prefix});
    // An empty messageId is the sign for "no match" that seedDemoCards tests.
    if (!query.next())
        return {};
    return {query.value(0).toString(), query.value(1).toString()};
}

} // namespace

void seedDemoCards(Database &db, Clock &clock) {
    CardStore cards(db);
    const Found fire = agentMessage(db, u"Sunrise over the harbour"_s);
    const Found reminders = agentMessage(db, u"Done: a reminder for Saturday"_s);
    const Found places = agentMessage(db, u"I've added the noodle place"_s);
    const Found movie = agentMessage(db, u"Friday movie night noted"_s);
    const Found sketchbook = agentMessage(db, u"He mentioned wanting a new sketchbook"_s);
    if (fire.messageId.isEmpty() || reminders.messageId.isEmpty() || places.messageId.isEmpty() ||
        movie.messageId.isEmpty() || sketchbook.messageId.isEmpty())
        return;
    // The key names the conversation, so reminder lists of different conversations have different
    // keys.
    const QString reminderDep = u"reminders:"_s + reminders.conversationId;

    QJsonObject alarm = parse(R"({"headline": "Sunrise alarm", "clock": "5:45", "clockLabel": "Saturday",
        "octoState": "ringing", "canAck": true, "hint": "", "ackHint": "Alarm stopped. Enjoy the sunrise!",
        "ackHeadline": "Alarm stopped"})");
    // Only this card is given an end time: 24 × 3600 × 1000 = 86,400,000 ms, one day after the
    // clock's present time.
    cards.attach(fire.messageId, DemoCardKind::Fire, alarm, {u"fire:"_s + fire.messageId},
                 CardStore::Announce::Full, clock.wallMs() + 24LL * 3600 * 1000);

    QJsonObject list = parse(R"({"title": "Saturday sunrise", "reminders": [
        {"taskId": 101, "title": "Sunrise at the harbour", "timeText": "Sat 5:45", "on": true, "toggleStatus": "PAUSED"},
        {"taskId": 102, "title": "Pack the camera", "timeText": "Fri 21:00", "on": false, "toggleStatus": "ACTIVE"}]})");
    // The conversation id is known only from the lookup, so it is added after the fixed text is
    // parsed.
    list.insert(u"conversationId"_s, reminders.conversationId);
    cards.attach(reminders.messageId, DemoCardKind::Reminders, list, {reminderDep}, CardStore::Announce::Full);

    QJsonObject record = parse(R"({"appName": "Places", "record": {"_id": "place-1", "title": "Noodle place on 5th",
        "note": "Reopened with the old broth recipe. Ask for the chilli oil.", "visited": true, "nextVisited": false,
        "addedBy": ["ava", "ben"]}})");
    cards.attach(places.messageId, DemoCardKind::AppRecord, record, {u"app:places"_s}, CardStore::Announce::Full);

    QJsonObject movieList = parse(R"({"title": "Movie night", "reminders": [
        {"taskId": 201, "title": "Pick an animated film", "timeText": "Fri 18:00", "on": true, "toggleStatus": "PAUSED"}]})");
    movieList.insert(u"conversationId"_s, movie.conversationId);
    cards.attach(movie.messageId, DemoCardKind::Reminders, movieList, {u"reminders:"_s + movie.conversationId},
                 CardStore::Announce::Deferred);

    // Reuses the record of the places card; the message, the dependency key and the announce mode
    // are what differ.
    cards.attach(sketchbook.messageId, DemoCardKind::AppRecord, record, {u"app:gifts"_s}, CardStore::Announce::Hidden);
}

} // namespace plix::devserver
