/*
 * Checks how a card's action, given as JSON, is judged and where it leads. An action passes the
 * schema check or not, then either maps to a path inside the app or is left to the service, and it
 * also yields a key naming what it acts on. The image test covers the separate rule for which URLs
 * a card may load. The tests are tables of literal input parsed by json(), and they share no
 * state.
 */
#include "core/cards/card_actions.h"
#include "core/cards/card_image_url.h"

#include "card_json.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Resolved means that bindings have been replaced by values, so a {"$": ...} reference is refused
// while a literal null is accepted. The table also fixes that ids are whole or non-empty, that a
// key may not end in a hyphen, and that surplus arguments fail just as missing ones do.
TEST(CardActions, ResolvedActionSchema) {
    const struct {
        const char *action;
        bool valid;
    } cases[] = {
        {R"({"type":"reminder.setStatus","args":{"taskId":3,"status":"ACTIVE"}})", true},
        {R"({"type":"reminder.setStatus","args":{"taskId":3.5,"status":"ACTIVE"}})", false},
        {R"({"type":"reminder.setStatus","args":{"taskId":3,"status":"ACTIVE","extra":1}})", false},
        {R"({"type":"fire.ack"})", true},
        {R"({"type":"fire.ack","args":{"x":1}})", false},
        {R"({"type":"app.update","args":{"id":"r1","field":"done","value":null}})", true},
        {R"({"type":"app.update","args":{"id":"r1","field":"done","value":{"$":"data.x"}}})", false},
        {R"({"type":"app.update","args":{"id":"","field":"done","value":1}})", false},
        {R"({"type":"app.open","args":{"appKey":"meal-plan"}})", true},
        {R"({"type":"app.open","args":{"appKey":"meal-plan-"}})", false},
        {R"({"type":"moment.open","args":{"userNo":"u1","focusMomentId":"m1"}})", true},
        {R"({"type":"moment.open","args":{"userNo":"u1"}})", false},
        {R"({"type":"unknown"})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkResolvedCardAction(json(c.action).toObject()).has_value(), c.valid) << c.action;
}

TEST(CardActions, NavigationPathsAndTargets) {
    // Ids are percent-encoded so that each stays one path segment: "u/9" becomes u%2F9, and a
    // route goes into the query as %2Flist%3Fa%3D1. Actions that name no conversation use the one
    // passed in, here c1.
    const struct {
        const char *action;
        const char *path; // nullptr: a service action
    } cases[] = {
        {R"({"type":"reminder.openDetail","args":{"originConversationId":"c 2","taskId":7}})", "/reminders/c%202/7"},
        {R"({"type":"reminder.edit","args":{"originConversationId":"c2","taskId":7}})", "/reminders/c2/7/edit"},
        {R"({"type":"reminder.openManage","args":{"conversationId":"c3"}})", "/reminders/c3"},
        {R"({"type":"reminder.openCreate"})", "/reminders/c1/create"},
        {R"({"type":"reminder.openPresets"})", "/reminders/c1?view=presets"},
        {R"({"type":"app.open","args":{"appKey":"notes","route":"/list?a=1"}})", "/app/notes?route=%2Flist%3Fa%3D1"},
        {R"({"type":"moment.open","args":{"userNo":"u/9","focusMomentId":"m1"}})", "/profile/u%2F9?focusMomentId=m1"},
        {R"({"type":"fire.ack"})", nullptr},
    };
    for (const auto &c : cases) {
        const auto path = cardNavigationPath(json(c.action).toObject(), u"c1"_s);
        // Both sides turn "no path" into the same marker, so one comparison covers paths and
        // service actions alike.
        EXPECT_EQ(path.value_or(u"(service)"_s), c.path ? QString::fromUtf8(c.path) : u"(service)"_s) << c.action;
    }
    // A task is named by its id alone, so the same task gets the same key from any card that shows
    // it.
    EXPECT_EQ(cardActionTarget(json(R"({"type":"reminder.setStatus","args":{"taskId":7,"status":"PAUSED"}})").toObject(),
                               u"c1"_s, u"m1"_s),
              u"task:7"_s);
    // A row id is qualified by conversation and message, so r1 on two different cards gives two
    // keys.
    EXPECT_EQ(cardActionTarget(json(R"({"type":"app.delete","args":{"id":"r1"}})").toObject(), u"c1"_s, u"m1"_s),
              u"app:c1:m1:r1"_s);
    // With neither a task nor a row to name, the key falls back to the card itself.
    EXPECT_EQ(cardActionTarget(json(R"({"type":"fire.ack"})").toObject(), u"c1"_s, u"m1"_s), u"card:c1:m1"_s);
}

TEST(CardImages, OnlyHttpsOrLoopbackHttp) {
    // The scheme alone does not decide: credentials in an https URL are refused, and so is an
    // address without a scheme. Plain http passes only for this machine.
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://cdn.test/a.png", true},      {"http://127.0.0.1:8080/a.png", true},
        {"http://localhost/a.png", true},      {"http://cdn.test/a.png", false},
        {"file:///home/u/a.png", false},       {"qrc:/plix/a.png", false},
        {"data:image/png;base64,AAAA", false}, {"https://user:pw@cdn.test/a.png", false},
        {"javascript:alert(1)", false},        {"//cdn.test/a.png", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAllowedCardImageUrl(QString::fromUtf8(c.url)), c.allowed) << c.url;
}

} // namespace
