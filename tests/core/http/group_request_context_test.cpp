/*
 * Tests the context that learns collaboration groups from response JSON and later names the group
 * a request belongs to. observe() walks a response and links conversation, space and message ids
 * to a group with its two generations. header() looks for such ids in the path, body and query and
 * answers group:membership:runtime, or nothing if it finds no group or more than one. What was
 * learned belongs to one scope, so both calls take it.
 */
#include "core/http/group_request_context.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

const QString kScope = u"https://api.example|u1"_s;

// Malformed text does not fail here: it parses to a null document and comes back as an empty
// object.
QJsonValue json(const char *text) {
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

std::optional<QString> headerFor(const GroupRequestContext &context, const QString &path,
                                 const char *body = "{}", const QueryParams &query = {}) {
    return context.header(kScope, path, json(body), query);
}

TEST(GroupRequestContext, RecognisesGroupsAndTheirIdentifiers) {
    GroupRequestContext context;
    // G is reached through its space and through three conversations, c1, c1g and c1ai. H gives no
    // membershipGeneration, so it comes from the member entry of the signed-in user u1, which is
    // 3, next to runtime 7.
    context.observe(kScope, json(R"({"items":[
        {"spaceNo":"s1","conversationId":"c1","collaborationGroup":{"groupNo":"G","membershipGeneration":4,"runtimeGeneration":2},
         "group":{"conversationId":"c1g"},"directAi":{"conversationId":"c1ai"}},
        {"groupNo":"H","conversationId":"c2","runtimeGeneration":7,"members":[{"userNo":"u9","generation":1},{"userNo":"u1","generation":3}]},
        {"groupNo":"X","conversationId":"c3","members":[{"userNo":"u9","generation":1}]}]})"),
                    u"u1"_s);
    const struct {
        QString path;
        const char *body;
        std::optional<QString> header;
    } cases[] = {
        {u"/api/spaces/s1/notes"_s, "{}", u"G:4:2"_s},
        {u"/api/im/conversations/c1g/read"_s, "{}", u"G:4:2"_s},
        {u"/api/anything"_s, R"({"targetConversationId":"c1ai"})", u"G:4:2"_s},
        {u"/api/groups/G"_s, "{}", u"G:4:2"_s},
        {u"/api/im/conversations/c2"_s, "{}", u"H:3:7"_s},
        {u"/api/im/messages/send"_s, R"({"messages":[{"conversationId":"c2"}]})", u"H:3:7"_s},
        // the signed-in user is not a member of X
        {u"/api/im/conversations/c3"_s, "{}", std::nullopt},
        // two groups named: no header
        {u"/api/im/conversations/c1"_s, R"({"conversationId":"c2"})", std::nullopt},
        {u"/api/im/conversations/unknown"_s, "{}", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(headerFor(context, c.path, c.body), c.header) << c.path.toStdString() << " " << c.body;
    EXPECT_EQ(headerFor(context, u"/api/x"_s, "{}", {{u"spaceNo"_s, u"s1"_s}}), u"G:4:2"_s);
}

TEST(GroupRequestContext, OlderGenerationsNeverOverwriteNewerOnes) {
    GroupRequestContext context;
    const auto observe = [&](int membership, int runtime) {
        context.observe(kScope,
                        QJsonObject{{u"conversationId"_s, u"c1"_s},
                                    {u"collaborationGroup"_s, QJsonObject{{u"groupNo"_s, u"G"_s},
                                                                          {u"membershipGeneration"_s, membership},
                                                                          {u"runtimeGeneration"_s, runtime}}}},
                        u"u1"_s);
    };
    observe(4, 2);
    // Membership is compared first: 3 is below 4, so the pair is dropped although its runtime 5 is
    // higher. The next pair has an equal membership and a higher runtime, so it is taken.
    observe(3, 5);
    EXPECT_EQ(headerFor(context, u"/c1"_s), u"G:4:2"_s);
    observe(4, 3);
    EXPECT_EQ(headerFor(context, u"/c1"_s), u"G:4:3"_s);
}

TEST(GroupRequestContext, MessageListsMapMessagesToTheirConversationsGroup) {
    GroupRequestContext context;
    context.observe(kScope, json(R"({"conversationId":"c1","collaborationGroup":{"groupNo":"G","membershipGeneration":1}})"),
                    u"u1"_s);
    // m1 has no conversation of its own and takes the list's c1, while m2 keeps its own c9, which
    // has no known group.
    context.observe(kScope, json(R"({"conversationId":"c1","items":[{"messageId":"m1"},{"messageId":"m2","conversationId":"c9"}]})"),
                    u"u1"_s);
    // No runtimeGeneration was given, so it counts as 1.
    EXPECT_EQ(headerFor(context, u"/api/im/reactions"_s, R"({"messageId":"m1"})"), u"G:1:1"_s);
    EXPECT_EQ(headerFor(context, u"/api/im/reactions"_s, R"({"messageId":"m2"})"), std::nullopt);
}

TEST(GroupRequestContext, PathPiecesArePercentDecoded) {
    GroupRequestContext context;
    // The path piece c%201%2F%C3%A9 must decode to this id, with the query and fragment left out.
    context.observe(kScope, json(R"({"conversationId":"c 1/é","collaborationGroup":{"groupNo":"G","membershipGeneration":1}})"),
                    u"u1"_s);
    // split first, then decoded: an encoded "/" stays inside its piece
    EXPECT_EQ(headerFor(context, u"/api/im/conversations/c%201%2F%C3%A9?x=1#f"_s), u"G:1:1"_s);
    // a broken escape is looked up as it stands
    context.observe(kScope, json(R"({"conversationId":"c%zz","collaborationGroup":{"groupNo":"G","membershipGeneration":1}})"),
                    u"u1"_s);
    EXPECT_EQ(headerFor(context, u"/api/im/conversations/c%zz"_s), u"G:1:1"_s);
}

// The number goes into a colon-separated header value, so line breaks, colons and spaces must not
// get into it, and both generations must be whole, positive and small enough for a double to hold
// exactly. A group that breaks one of these rules is not recorded, so the lookup finds nothing.
TEST(GroupRequestContext, OnlyGroupsOfTheHeadersFormAreRecorded) {
    const struct {
        const char *name;
        QJsonValue groupNo;
        QJsonValue membership;
        QJsonValue runtime;
    } refused[] = {
        {"CR LF in the number", u"G\r\nX-Evil: 1"_s, 1, 1},
        {"a colon in the number", u"G:9"_s, 1, 1},
        {"a space in the number", u"G 1"_s, 1, 1},
        {"an empty number", u""_s, 1, 1},
        {"a number too long", QString(65, u'g'), 1, 1},
        {"a fraction", u"G"_s, 1.5, 1},
        {"zero", u"G"_s, 1, 0},
        {"negative", u"G"_s, -2, 1},
        {"past 2^53", u"G"_s, 1e16, 1},
    };
    for (const auto &c : refused) {
        GroupRequestContext context;
        context.observe(kScope,
                        QJsonObject{{u"conversationId"_s, u"c1"_s},
                                    {u"collaborationGroup"_s, QJsonObject{{u"groupNo"_s, c.groupNo},
                                                                          {u"membershipGeneration"_s, c.membership},
                                                                          {u"runtimeGeneration"_s, c.runtime}}}},
                        u"u1"_s);
        EXPECT_EQ(headerFor(context, u"/c1"_s), std::nullopt) << c.name;
    }
    // The accepted side of the same rules: 9007199254740991 is 2^53 - 1, and letters of both
    // cases, digits, underscore, hyphen and dot may appear in the number.
    GroupRequestContext context;
    context.observe(kScope, json(R"({"conversationId":"c1","collaborationGroup":{"groupNo":"grp_7-x.Y","membershipGeneration":9007199254740991}})"),
                    u"u1"_s);
    EXPECT_EQ(headerFor(context, u"/c1"_s), u"grp_7-x.Y:9007199254740991:1"_s);
}

TEST(GroupRequestContext, ANewScopeForgetsEverything) {
    GroupRequestContext context;
    context.observe(kScope, json(R"({"conversationId":"c1","collaborationGroup":{"groupNo":"G","membershipGeneration":1}})"),
                    u"u1"_s);
    const QString other = u"https://api.example|u2"_s;
    // Asking under another scope finds nothing, even before that scope has observed a response.
    EXPECT_EQ(context.header(other, u"/c1"_s, {}, {}), std::nullopt);
    // This response names no group, yet observing it under the new scope drops what the old one
    // had learned, as the last line shows.
    context.observe(other, json(R"({"unrelated":true})"), u"u2"_s);
    EXPECT_EQ(context.header(other, u"/c1"_s, {}, {}), std::nullopt);
    EXPECT_EQ(headerFor(context, u"/c1"_s), std::nullopt);
}

TEST(GroupRequestContext, WalkStopsAtDepthExcludedKeysAndBudget) {
    GroupRequestContext context;
    const QJsonObject group{{u"collaborationGroup"_s, QJsonObject{{u"groupNo"_s, u"G"_s}, {u"membershipGeneration"_s, 1}}},
                            {u"conversationId"_s, u"deep"_s}};
    // depth 7 is still read, depth 8 is not
    QJsonValue atSeven = group;
    // The outermost object is depth 0, so seven wrappings put the group at depth 7.
    for (int i = 0; i < 7; ++i)
        atSeven = QJsonObject{{u"x"_s, atSeven}};
    context.observe(kScope, atSeven, u"u1"_s);
    EXPECT_EQ(headerFor(context, u"/deep"_s), u"G:1:1"_s);
    // Switches scope to empty the context, so the group found above cannot answer for the next
    // check.
    context.observe(u"other"_s, {}, {});
    context.observe(kScope, QJsonObject{{u"x"_s, atSeven}}, u"u1"_s);
    EXPECT_EQ(headerFor(context, u"/deep"_s), std::nullopt);

    // Values under payload and ext are not walked, however shallow the group lies.
    context.observe(kScope, QJsonObject{{u"payload"_s, group}, {u"ext"_s, QJsonArray{group}}}, u"u1"_s);
    EXPECT_EQ(headerFor(context, u"/deep"_s), std::nullopt);

    QJsonArray filler;
    for (int i = 0; i < 10'000; ++i)
        filler.append(i);
    // Elements are visited in order and the filler uses up the walk's budget, so a group after it
    // is missed; the same group placed before it is found.
    context.observe(kScope, QJsonArray{filler, group}, u"u1"_s);
    EXPECT_EQ(headerFor(context, u"/deep"_s), std::nullopt);
    context.observe(kScope, QJsonArray{group, filler}, u"u1"_s);
    EXPECT_EQ(headerFor(context, u"/deep"_s), u"G:1:1"_s);
}

} // namespace
} // namespace plix
