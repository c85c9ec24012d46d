/*
 * Fills the database with made-up users, islands and conversations, either a small hand-written
 * set with one very long history or any number of generated two-person islands. Both entry points
 * check a mark in the meta table, open a transaction, and drive one Seeder. Users must be added
 * before the islands that name them, because the Seeder keeps the user numbers, nicknames and
 * avatars in maps that addIsland reads. Each island then gets its seats, a group conversation and
 * one agent conversation per member, with message times and read positions worked out from the
 * line lists. The mark is written last, in the same transaction as the data.
 */
#include "devserver/seed_demo.h"

#include "core/time/clock.h"
#include "devserver/card_seed.h"
#include "devserver/database.h"
#include "devserver/messages.h"
#include "devserver/sticker_files.h"
#include "devserver/users.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <vector>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

constexpr int kHistoryMessages = 5000;
// Lines per generated island. Being a multiple of both 5 and 40, it makes each island end on an
// agent line and span the same total time; see scaleIsland.
constexpr int kScaleIslandMessages = 200;

struct DemoUser {
    // A handle used only while seeding, to tie islands and lines to a user. It is not stored, and
    // it must not be "agent", which stands for the island's agent in the same participant maps.
    QString key;
    QString email;
    QString nickname;
    QString avatar;
};

// One line of a conversation: who says it ("agent" for the island's agent)
// and how many minutes after the previous line.
struct Line {
    QString who;
    int minutesLater;
    QString text;
};

struct DemoIsland {
    QString title;
    QString status;
    QStringList members;         // user keys; the first seat is the owner
    QString invitedAvatar;       // an unclaimed seat when set
    // Stored as NULL when empty, as is the persona below.
    QString inviteCode;
    QString agentName;
    QString agentAvatar;
    QString replyMode;
    QString persona;
    bool archived = false;
    bool remote = false;
    QStringList capabilities;    // listed only for a remote island
    int capabilitiesVersion = 1;
    int daysAgo = 0;
    std::vector<Line> group;
    QHash<QString, std::vector<Line>> directAi; // per user key
    // Holds two kinds of key: "ava" counts unread lines in the group, "ava:dm" counts them in that
    // user's own conversation with the agent.
    QHash<QString, int> unreadFor;              // user key -> lines left unread
};

// Demo pictures are the service's own files, named by path: records carry
// them as addresses of this service (Messages expands them).
QString demoPicture(int i) {
    const QStringList names = stickerFileNames();
    // The index wraps around the list, so any non-negative number gives a picture, and the same
    // number gives the same one as long as the list stays the same. The list must hold at least
    // one name, since its size is the divisor.
    return u"/static/stickers/"_s + names.at(i % names.size()) + u".gif"_s;
}

QJsonObject demoImage(int i) {
    return QJsonObject{{u"url"_s, demoPicture(i)}, {u"width"_s, 96}, {u"height"_s, 96}};
}

// Message `i` of the history island, cycling through the kinds.
Messages::NewMessage historyMessage(int i) {
    Messages::NewMessage m;
    const QString n = QString::number(i + 1);
    // The kind depends only on i, so the history comes out the same on each seeding. Remainders 0,
    // 2 and 4 fall to the default, plain text. The texts use n, which counts from 1. Conversation,
    // time and the final sender are left for addHistoryIsland to fill in.
    switch (i % 12) {
    case 1:
        m.messageType = u"TEXT"_s;
        m.preview = u"Notes "_s + n + u": **plan** and `code`"_s;
        m.payload = {{u"text"_s, u"Notes "_s + n + u": **plan** and `code`\n\n- pack\n- sail"_s},
                     {u"format"_s, u"MARKDOWN"_s}};
        break;
    case 3:
        m.messageType = u"IMAGE"_s;
        m.preview = u"[image]"_s;
        // One image in ten is still pending and carries a media id instead of a URL: of i = 3, 15,
        // 27 up to 111, only 3 has remainder 3 by 120. The next pending one is 123.
        m.payload = {{u"image"_s, i % 120 == 3 ? QJsonObject{{u"mediaId"_s, u"media-"_s + n},
                                                              {u"state"_s, u"pending"_s},
                                                              {u"mediaRevision"_s, 0}}
                                                 : demoImage(i)}};
        break;
    case 5:
        m.messageType = u"VIDEO"_s;
        m.preview = u"[video]"_s;
        m.payload = {{u"video"_s, QJsonObject{{u"url"_s, u"data:video/mp4;base64,"_s + n},
                                              {u"thumbnailUrl"_s, demoPicture(i)},
                                              {u"width"_s, 1280},
                                              {u"height"_s, 720},
                                              {u"durationMs"_s, 12'000}}}};
        break;
    case 6:
        m.messageType = u"VOICE"_s;
        m.preview = u"[voice]"_s;
        m.payload = {{u"audio"_s, QJsonObject{{u"url"_s, u"data:audio/ogg;base64,"_s + n},
                                              {u"durationMs"_s, 4'000 + i % 7 * 1'000},
                                              {u"transcript"_s, u"See you at the pier"_s}}}};
        break;
    case 7:
        m.messageType = u"STICKER"_s;
        m.preview = u"[sticker]"_s;
        m.payload = {{u"sticker"_s, QJsonObject{{u"source"_s, u"PRESET"_s},
                                                {u"memeId"_s, 1 + i % 8},
                                                {u"filename"_s, demoPicture(i).section(u'/', -1)},
                                                {u"url"_s, demoPicture(i)},
                                                {u"mediaKind"_s, u"STATIC_IMAGE"_s},
                                                {u"mediaType"_s, u"image/gif"_s}}}};
        break;
    case 8:
        m.messageType = u"CARD"_s;
        m.preview = u"[card]"_s;
        m.payload = {{u"schema"_s, u"plix.card.message.v1"_s},
                     {u"fallbackText"_s, u"Join the reef cleanup"_s},
                     {u"card"_s, QJsonObject{{u"type"_s, u"collaboration.group_invite"_s},
                                             {u"version"_s, 1},
                                             {u"locale"_s, u"en-US"_s},
                                             {u"data"_s, QJsonObject{{u"version"_s, 1},
                                                                     {u"groupNo"_s, u"g"_s + n},
                                                                     {u"title"_s, u"Reef cleanup"_s},
                                                                     {u"description"_s, u"Saturday morning"_s}}}}}};
        break;
    case 9:
        m.messageType = u"TEXT"_s;
        // Not a real participant id but a marker, which addHistoryIsland replaces with the id of
        // the System participant it creates.
        m.senderParticipantId = u"system"_s;
        m.preview = u"Dana planted a new oyster"_s;
        m.payload = {{u"text"_s, m.preview}};
        break;
    case 10:
        m.messageType = u"TEXT"_s;
        // A recalled message is stored without preview or payload.
        m.displayStatus = u"RECALLED"_s;
        break;
    case 11:
        m.messageType = u"SYSTEM_EVENT"_s;
        m.payload = {{u"event"_s, u"island_tidied"_s}, {u"message"_s, u"tidied"_s}};
        break;
    default:
        m.messageType = u"TEXT"_s;
        m.preview = u"Message "_s + n + u" about the tide, the boats and the weather"_s;
        m.payload = {{u"text"_s, m.preview}};
        break;
    }
    return m;
}

// Writes users and islands through one set of maps. The maps start empty for each Seeder, so a
// user who is already in the database must still be passed to addUser before an island can name
// them.
class Seeder {
public:
    // The clock is read once, so all times written by this Seeder are measured from the same
    // instant however long the seeding takes.
    Seeder(Database &db, Users &users, Messages &messages, Clock &clock)
        : db_(db), users_(users), messages_(messages), now_(clock.wallMs()) {}

    void addUser(const DemoUser &user) {
        // The email decides whether the user exists. Ava appears in both data sets with the same
        // address, so whichever runs second reuses her user number and only refreshes her nickname
        // and avatar, instead of creating a second account.
        const auto existing = db_.scalar(u"SELECT user_no FROM users WHERE email = ?"_s, {user.email});
        QString userNo = existing.toString();
        if (userNo.isEmpty())
            userNo = users_.create(user.email, user.nickname, user.avatar);
        else
            users_.updateProfile(userNo, user.nickname, user.avatar);
        userNos_.insert(user.key, userNo);
        nicknames_.insert(user.key, user.nickname);
        avatars_.insert(user.key, user.avatar);
    }

    void addIsland(const DemoIsland &island) {
        const QString spaceNo = u"s"_s + QString::number(db_.nextValue(u"space"_s, 2001));
        // The widening to qint64 comes before the multiplication because 25 days in milliseconds,
        // 2,160,000,000, no longer fit a 32-bit int, and the archived island is 40 days old.
        const qint64 createdAt = now_ - qint64(island.daysAgo) * 24 * 3600 * 1000;
        // Capabilities are written as compact JSON text and reachable as 1 for a remote island
        // only; a local one gets NULL in both. The capabilities version is written either way.
        db_.exec(u"INSERT INTO spaces (space_no, status, invite_code, created_at, archived, agent_name, agent_avatar,"
                 " agent_reply_mode, agent_persona, capabilities, capabilities_version, remote, reachable)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                 {spaceNo, island.status, island.inviteCode.isEmpty() ? QVariant() : QVariant(island.inviteCode),
                  createdAt, island.archived ? 1 : 0, island.agentName, island.agentAvatar, island.replyMode,
                  island.persona.isEmpty() ? QVariant() : QVariant(island.persona),
                  island.remote ? QVariant(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(
                                                                 island.capabilities))
                                                                 .toJson(QJsonDocument::Compact)))
                                : QVariant(),
                  island.capabilitiesVersion, island.remote ? 1 : 0, island.remote ? QVariant(1) : QVariant()});
        int seat = 0;
        for (const auto &member : island.members) {
            // Seats are numbered from 0 in the order of the members, which is what makes the first
            // one the owner. A key that was never given to addUser would yield empty values here
            // rather than an error.
            db_.exec(u"INSERT INTO space_seats (space_no, seat, user_no, avatar_id) VALUES (?, ?, ?, ?)"_s,
                     {spaceNo, seat++, userNos_.value(member), avatars_.value(member)});
        }
        // After the loop, seat is the next free number. On the pending island Ava holds seat 0 and
        // the invited avatar gets seat 1, with no user attached.
        if (!island.invitedAvatar.isEmpty()) {
            db_.exec(u"INSERT INTO space_seats (space_no, seat, user_no, avatar_id) VALUES (?, ?, NULL, ?)"_s,
                     {spaceNo, seat, island.invitedAvatar});
        }

        const QString group = addConversation(spaceNo, u"GROUP"_s, island.title, createdAt);
        QHash<QString, QString> groupParticipants;
        for (const auto &member : island.members)
            groupParticipants.insert(member, addParticipant(group, member));
        // The agent goes into the same map as the members, so writeLines can look up any speaker
        // by the key in its line. All participants have to exist before the lines are written,
        // because each line needs its sender's id.
        groupParticipants.insert(u"agent"_s, addAgent(group, island.agentName));
        writeLines(group, groupParticipants, island.group, createdAt, island.unreadFor);

        // Each member gets a separate conversation with the agent, titled with the agent's name.
        // It is created even if directAi has no lines for that member, as for Chen, and then
        // simply stays empty.
        for (const auto &member : island.members) {
            const QString direct = addConversation(spaceNo, u"DIRECT_AI"_s, island.agentName, createdAt);
            QHash<QString, QString> directParticipants{{member, addParticipant(direct, member)},
                                                      {u"agent"_s, addAgent(direct, island.agentName)}};
            const auto lines = island.directAi.value(member);
            const int unread = island.unreadFor.contains(member + u":dm"_s) ? island.unreadFor.value(member + u":dm"_s)
                                                                            : 0;
            // The ":dm" count is passed on under the plain user key, since writeLines looks counts
            // up by participant key. In the group call above, the ":dm" entries match no
            // participant and have no effect.
            writeLines(direct, directParticipants, lines, createdAt, {{member, unread}});
        }
    }

    // An island of Ava and Dana whose group holds `count` messages of every
    // kind the timeline shows, all read: long history to scroll, search and
    // jump through.
    void addHistoryIsland(int count) {
        DemoIsland island;
        island.title = u"Ava & Dana"_s;
        island.status = u"MATCHED"_s;
        island.members = {u"ava"_s, u"dana"_s};
        island.agentName = u"Kelp"_s;
        island.agentAvatar = u"agent-octopus-sand"_s;
        island.replyMode = u"MODERATE"_s;
        island.daysAgo = 60;
        // The island has no lines of its own, so this creates only the seats, conversations and
        // participants. The messages follow below, because writeLines can write nothing but text.
        addIsland(island);
        // addIsland does not return the conversation id, so the group is found again by its title.
        // That title must not be shared with another group conversation.
        const QString group = db_.scalar(u"SELECT conversation_id FROM conversations WHERE title = ? AND"
                                         " conversation_type = 'GROUP'"_s,
                                         {island.title})
                                  .toString();
        const auto participant = [&](const QString &type, const QVariant &userNo) {
            // A NULL user number switches the user condition off, which is how the agent, having
            // no user, is found by type alone.
            return db_.scalar(u"SELECT participant_id FROM participants WHERE conversation_id = ? AND"
                              " participant_type = ? AND (user_no IS ? OR ? IS NULL)"_s,
                              {group, type, userNo, userNo})
                .toString();
        };
        const QString ava = participant(u"USER"_s, userNos_.value(u"ava"_s));
        const QString dana = participant(u"USER"_s, userNos_.value(u"dana"_s));
        const QString agent = participant(u"AI_AGENT"_s, QVariant());
        const QString system = u"p"_s + QString::number(db_.nextValue(u"participant"_s, 4001));
        db_.exec(u"INSERT INTO participants (participant_id, conversation_id, participant_type, display_name)"
                 " VALUES (?, ?, 'SYSTEM', 'System')"_s,
                 {system, group});
        // Runs of messages two minutes apart, a pause of some hours between runs.
        constexpr qint64 kRunGapMs = 120'000;
        constexpr int kRunLength = 25;
        qint64 at = now_ - 60LL * 24 * 3600 * 1000;
        // Shares the time left over after the two-minute gaps among the pauses, so that the
        // history runs from 60 days ago to about 2 days ago. For 5000 messages that is 58 days
        // less 600,000 seconds, divided by 201: roughly 6.1 hours per pause. The count must not
        // exceed 41,760, where the gaps alone fill the 58 days and the pause would turn negative.
        const qint64 pauseMs = (now_ - 2LL * 24 * 3600 * 1000 - at - count * kRunGapMs) / (count / kRunLength + 1);
        for (int i = 0; i < count; ++i) {
            // Messages 0, 25, 50 and so on open a run and come after a pause; the other 24 of a
            // run follow at two minutes.
            at += i % kRunLength == 0 ? pauseMs : kRunGapMs;
            Messages::NewMessage message = historyMessage(i);
            message.conversationId = group;
            message.atMs = qMin(at, now_ - 60'000);
            // The system marker is tested first, so message 9 stays a system line although 9 % 5
            // is 4 and would make it the agent's. Otherwise message 4 is the agent's, 1 is Dana's
            // and 0 is Ava's.
            message.senderParticipantId = message.senderParticipantId == u"system"_s ? system
                : i % 5 == 4                                                      ? agent
                : i % 2                                                           ? dana
                                                                                  : ava;
            messages_.insert(message);
        }
        // Has to come after the loop, when last_seq covers the new messages. It moves the read
        // position of all participants of the group, the agent and System included.
        db_.exec(u"UPDATE participants SET read_seq = (SELECT last_seq FROM conversations WHERE conversation_id = ?)"
                 " WHERE conversation_id = ?"_s,
                 {group, group});
    }

private:
    QString addConversation(const QString &spaceNo, const QString &type, const QString &title, qint64 createdAt) {
        const QString id = u"c"_s + QString::number(db_.nextValue(u"conversation"_s, 3001));
        db_.exec(u"INSERT INTO conversations (conversation_id, conversation_type, space_no, title, created_at)"
                 " VALUES (?, ?, ?, ?, ?)"_s,
                 {id, type, spaceNo, title, createdAt});
        return id;
    }

    QString addParticipant(const QString &conversationId, const QString &member) {
        // Users, agents and the System participant draw from the same counter, so their ids cannot
        // collide within the participants table.
        const QString id = u"p"_s + QString::number(db_.nextValue(u"participant"_s, 4001));
        db_.exec(u"INSERT INTO participants (participant_id, conversation_id, participant_type, user_no, display_name)"
                 " VALUES (?, ?, 'USER', ?, ?)"_s,
                 {id, conversationId, userNos_.value(member), nicknames_.value(member)});
        return id;
    }

    QString addAgent(const QString &conversationId, const QString &name) {
        const QString id = u"p"_s + QString::number(db_.nextValue(u"participant"_s, 4001));
        // No user number is given, which marks the agent's row apart from those of the members.
        db_.exec(u"INSERT INTO participants (participant_id, conversation_id, participant_type, display_name)"
                 " VALUES (?, ?, 'AI_AGENT', ?)"_s,
                 {id, conversationId, name});
        return id;
    }

    // Writes the lines; everyone has read everything except the last
    // `unreadFor[member]` lines written by others.
    void writeLines(const QString &conversationId, const QHash<QString, QString> &participants,
                    const std::vector<Line> &lines, qint64 startMs, const QHash<QString, int> &unreadFor) {
        qint64 at = startMs;
        QList<Messages::SeedText> texts;
        std::vector<QString> senders;
        for (const auto &line : lines) {
            at += qint64(line.minutesLater) * 60'000;
            // Times add up from the start of the conversation, but none may come later than one
            // minute before now, so a long script on a young island cannot reach into the future.
            texts.append({participants.value(line.who), line.text, qMin(at, now_ - 60'000)});
            // Kept in step with texts: the sender at an index belongs to the text, and so to the
            // returned sequence number, at the same index. The unread search below relies on
            // insertTexts returning one number per text in that order.
            senders.push_back(line.who);
        }
        const QList<qint64> written = messages_.insertTexts(conversationId, texts);
        const std::vector<qint64> seqs(written.cbegin(), written.cend());
        for (auto it = participants.begin(); it != participants.end(); ++it) {
            // The agent has no unread count to keep. With no lines there is no sequence number to
            // set, and the read position stays as the insert left it.
            if (it.key() == u"agent"_s || seqs.empty())
                continue;
            int unread = unreadFor.value(it.key());
            qint64 readSeq = seqs.back();
            // Walks back from the newest line, passing over the participant's own, and puts the
            // read position just before each line of others until the count is used up. With the
            // 17 lines of Ava and Ben numbered 1 to 17 and 3 unread for Ava, it passes 17, 16 and
            // 15 and ends at 14. A count of 0 leaves everything read; one larger than the number
            // of others' lines stops before the first of them.
            for (qsizetype i = qsizetype(seqs.size()) - 1; i >= 0 && unread > 0; --i) {
                if (senders[size_t(i)] != it.key()) {
                    readSeq = seqs[size_t(i)] - 1;
                    --unread;
                }
            }
            db_.exec(u"UPDATE participants SET read_seq = ? WHERE participant_id = ?"_s, {readSeq, it.value()});
        }
    }

    Database &db_;
    Users &users_;
    Messages &messages_;
    qint64 now_;
    QHash<QString, QString> userNos_;
    QHash<QString, QString> nicknames_;
    QHash<QString, QString> avatars_;
};

// Builds the hand-written islands as plain data; nothing reaches the database until addIsland
// runs. Every member key used here must be among the users that seedDemo adds first.
std::vector<DemoIsland> demoIslands() {
    std::vector<DemoIsland> islands;

    DemoIsland avaBen;
    avaBen.title = u"Ava & Ben"_s;
    avaBen.status = u"MATCHED"_s;
    avaBen.members = {u"ava"_s, u"ben"_s};
    avaBen.agentName = u"Mochi"_s;
    avaBen.agentAvatar = u"agent-octopus-coral"_s;
    avaBen.replyMode = u"FREE"_s;
    avaBen.persona = u"cheerful"_s;
    avaBen.daysAgo = 3;
    avaBen.group = {
        {u"ben"_s, 30, u"Morning! Did you see the sunrise today?"_s},
        {u"ava"_s, 4, u"I slept right through it, was it good?"_s},
        {u"ben"_s, 2, u"Pink and orange over the harbour. I'll send a photo later."_s},
        {u"agent"_s, 1, u"Sunrise over the harbour sounds lovely. Shall I remind you both to catch the next one?"_s},
        {u"ava"_s, 3, u"Yes please, Mochi! Saturday works for me."_s},
        {u"ben"_s, 1, u"Saturday it is."_s},
        {u"agent"_s, 1, u"Done: a reminder for Saturday at 5:45. I'll nudge you both the night before."_s},
        {u"ava"_s, 600, u"Lunch tomorrow? The noodle place on 5th reopened."_s},
        {u"ben"_s, 7, u"I'm in. 12:30?"_s},
        {u"ava"_s, 1, u"Perfect, see you there."_s},
        {u"ben"_s, 900, u"That broth was even better than before."_s},
        {u"ava"_s, 5, u"Agreed. We should bring Chen next time."_s},
        {u"agent"_s, 2, u"I've added the noodle place to your island notebook under \"Places to go back to\"."_s},
        {u"ava"_s, 700, u"Movie night this week? I'm thinking something animated."_s},
        {u"ben"_s, 15, u"How about Friday? I'll bring popcorn."_s},
        {u"ben"_s, 1, u"Also, my sister says hi!"_s},
        {u"agent"_s, 2, u"Friday movie night noted. Want me to make a short list of animated films you haven't seen?"_s},
    };
    avaBen.unreadFor = {{u"ava"_s, 3}};
    avaBen.directAi = {
        {u"ava"_s,
         {{u"agent"_s, 60, u"Hi Ava, I'm Mochi, the octopus of your island with Ben. Ask me anything."_s},
          {u"ava"_s, 5, u"What should I get Ben for his birthday?"_s},
          {u"agent"_s, 1, u"He mentioned wanting a new sketchbook twice this month. A nice one with thick paper?"_s}}},
        {u"ben"_s,
         {{u"agent"_s, 60, u"Hi Ben, I'm Mochi. I keep your island's notes and reminders."_s}}},
    };
    // Must follow the assignment to unreadFor above, which replaces the whole map. It leaves the
    // agent's birthday answer, the last line of Ava's own conversation, unread.
    avaBen.unreadFor.insert(u"ava:dm"_s, 1);
    islands.push_back(avaBen);

    DemoIsland avaChen;
    avaChen.title = u"Ava & Chen"_s;
    avaChen.status = u"MATCHED"_s;
    avaChen.members = {u"ava"_s, u"chen"_s};
    avaChen.agentName = u"Pearl"_s;
    avaChen.agentAvatar = u"agent-octopus-teal"_s;
    avaChen.replyMode = u"MODERATE"_s;
    // The one remote island of the set, so its capability list is stored and the others' are not.
    avaChen.remote = true;
    avaChen.capabilities = {u"group_chat"_s, u"text"_s, u"quote"_s, u"builtin_sticker"_s, u"recall"_s,
                            u"message_reactions"_s, u"direct_ai"_s};
    avaChen.capabilitiesVersion = 3;
    avaChen.daysAgo = 6;
    avaChen.group = {
        {u"chen"_s, 20, u"Landed safely! The flight was long but fine."_s},
        {u"ava"_s, 3, u"Welcome back! How's the jet lag?"_s},
        {u"chen"_s, 10, u"Ask me again after a nap."_s},
        {u"agent"_s, 1, u"Rest well, Chen. I'll keep the island tidy meanwhile."_s},
        {u"ava"_s, 1200, u"Ben and I found a great noodle place, you have to come."_s},
        {u"chen"_s, 30, u"Count me in for next week."_s},
    };
    avaChen.directAi = {{u"ava"_s, {{u"agent"_s, 90, u"Hello Ava, I'm Pearl. Chen's island is hosted abroad, so a few features are limited here."_s}}}};
    islands.push_back(avaChen);

    DemoIsland benDana;
    benDana.title = u"Ben & Dana"_s;
    benDana.status = u"MATCHED"_s;
    benDana.members = {u"ben"_s, u"dana"_s};
    benDana.agentName = u"Kelp"_s;
    benDana.agentAvatar = u"agent-octopus-violet"_s;
    benDana.replyMode = u"MODERATE"_s;
    benDana.daysAgo = 10;
    benDana.group = {
        {u"dana"_s, 10, u"Are we still on for climbing on Thursday?"_s},
        {u"ben"_s, 4, u"Yes! Same gym as last time?"_s},
        {u"dana"_s, 2, u"Same gym. I booked the 7 pm slot."_s},
        {u"agent"_s, 1, u"Thursday 7 pm climbing, noted. Don't forget your chalk bag this time, Ben."_s},
        {u"ben"_s, 1, u"One time! I forgot it one time."_s},
    };
    // The last two lines are by Ben and the agent, so Dana's read position ends on her own line
    // about the 7 pm slot.
    benDana.unreadFor = {{u"dana"_s, 2}};
    islands.push_back(benDana);

    DemoIsland pending;
    pending.title = u"Ava's new island"_s;
    pending.status = u"PENDING"_s;
    // A single member together with an invited avatar gives one taken and one open seat.
    pending.members = {u"ava"_s};
    pending.invitedAvatar = u"avatar-seal"_s;
    pending.inviteCode = u"INV7Q2K"_s;
    pending.agentName = u"Drift"_s;
    pending.agentAvatar = u"agent-octopus-sand"_s;
    pending.replyMode = u"MODERATE"_s;
    pending.daysAgo = 1;
    pending.group = {
        {u"agent"_s, 5, u"Welcome to your new island! Share the invite code with a friend to bring them here."_s},
    };
    islands.push_back(pending);

    DemoIsland archived;
    archived.title = u"Ava & Eli"_s;
    archived.status = u"MATCHED"_s;
    archived.members = {u"ava"_s, u"eli"_s};
    archived.agentName = u"Bubbles"_s;
    archived.agentAvatar = u"agent-octopus-blue"_s;
    archived.replyMode = u"MODERATE"_s;
    // Archiving is separate from the status, which stays MATCHED.
    archived.archived = true;
    archived.daysAgo = 40;
    archived.group = {
        {u"eli"_s, 10, u"Thanks for helping with the move!"_s},
        {u"ava"_s, 30, u"Anytime. Enjoy the new place."_s},
    };
    islands.push_back(archived);
    return islands;
}

// Two-person islands of the demo user with everyday chatter, for trying
// the client with a long list.
DemoIsland scaleIsland(int i, const QString &partnerKey) {
    static const QStringList kChatter = {
        u"Are you around this weekend?"_s, u"Maybe Saturday, what's the plan?"_s,
        u"A walk by the river, then coffee."_s, u"Sounds good to me."_s, u"I'll bring the camera."_s,
    };
    DemoIsland island;
    island.title = u"Ava & Islander %1"_s.arg(i);
    island.status = u"MATCHED"_s;
    island.members = {u"ava"_s, partnerKey};
    island.agentName = u"Tide %1"_s.arg(i);
    island.agentAvatar = u"agent-octopus-sand"_s;
    island.replyMode = u"MODERATE"_s;
    // Spreads the ages over 20 to 319 days, so the islands differ in date: island 1 is 21 days
    // old, island 300 is 20.
    island.daysAgo = 20 + i % 300;
    for (int line = 0; line < kScaleIslandMessages; ++line) {
        const QString who = line % 5 == 4 ? u"agent"_s : (line % 2 ? partnerKey : u"ava"_s);
        // Adding i shifts both the gaps and the texts, so neighbouring islands do not read alike.
        // Gaps run from 3 to 42 minutes, and 200 lines make five full rounds of them, 4500 minutes
        // or just over 3 days, well within the youngest island's 20 days.
        island.group.push_back({who, 3 + (i + line) % 40, kChatter.at((i + line) % kChatter.size())});
    }
    island.unreadFor = {{u"ava"_s, i % 4}};
    return island;
}

} // namespace

bool seedScale(Database &db, Users &users, Messages &messages, Clock &clock, int count) {
    // Returns false and changes nothing once the mark exists, whatever count is asked for: after a
    // run with 10, a call with 50 adds no islands.
    if (db.scalar(u"SELECT 1 FROM meta WHERE key = 'seed.scale'"_s).isValid())
        return false;
    Transaction tx(db);
    Seeder seeder(db, users, messages, clock);
    // Ava is a member of each generated island, so she is added here too; this lets the function
    // work whether or not seedDemo has run.
    seeder.addUser({u"ava"_s, u"ava@plix.test"_s, u"Ava"_s, u"avatar-otter"_s});
    for (int i = 1; i <= count; ++i) {
        const QString key = u"islander%1"_s.arg(i);
        seeder.addUser({key, key + u"@plix.test"_s, u"Islander %1"_s.arg(i), u"avatar-seal"_s});
        seeder.addIsland(scaleIsland(i, key));
    }
    // The mark keeps the count and is committed together with the islands, so it cannot be present
    // without them.
    db.exec(u"INSERT INTO meta (key, value) VALUES ('seed.scale', ?)"_s, {count});
    tx.commit();
    return true;
}

bool seedDemo(Database &db, Users &users, Messages &messages, Clock &clock) {
    // This mark is separate from the one seedScale uses, so the two data sets can be added
    // independently and in either order.
    if (db.scalar(u"SELECT 1 FROM meta WHERE key = 'seed.demo'"_s).isValid())
        return false;
    Transaction tx(db);
    Seeder seeder(db, users, messages, clock);
    const std::vector<DemoUser> demoUsers = {
        {u"ava"_s, u"ava@plix.test"_s, u"Ava"_s, u"avatar-otter"_s},
        {u"ben"_s, u"ben@plix.test"_s, u"Ben"_s, u"avatar-fox"_s},
        {u"chen"_s, u"chen@plix.test"_s, u"Chen"_s, u"avatar-panda"_s},
        {u"dana"_s, u"dana@plix.test"_s, u"Dana"_s, u"avatar-cat"_s},
        {u"eli"_s, u"eli@plix.test"_s, u"Eli"_s, u"avatar-owl"_s},
    };
    // All users come before any island, since addIsland and addHistoryIsland take user numbers
    // from the Seeder's maps.
    for (const auto &user : demoUsers)
        seeder.addUser(user);
    for (const auto &island : demoIslands())
        seeder.addIsland(island);
    seeder.addHistoryIsland(kHistoryMessages);
    seedDemoCards(db, clock);
    db.exec(u"INSERT INTO meta (key, value) VALUES ('seed.demo', ?)"_s, {clock.wallMs()});
    tx.commit();
    return true;
}

} // namespace plix::devserver
