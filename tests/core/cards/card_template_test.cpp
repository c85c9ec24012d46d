/*
 * Checks how a card template is validated and then resolved against data into a plain tree with
 * its bindings, conditions and lists worked out. checkCardTemplate looks at the template alone,
 * resolveCardTree also takes the data, and resolveAttachedCard starts from a whole card, including
 * hidden and deferred ones. Most tests are tables whose last column is a failure name or the
 * expected result, with reasonOf turning a resolution into text for the comparison. Limits are
 * tried on both sides where possible, so a shifted bound shows up as a named row.
 */
#include "core/cards/card_template.h"

#include "card_json.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Without a failure this gives ok, so one text column can hold both passing and failing cases. It
// does not look at the tree, so a resolution with nothing to show is ok too.
QString reasonOf(const CardResolution &resolution) {
    return resolution.failure ? QString(cardFailureName(*resolution.failure)) : u"ok"_s;
}

// Puts the root into an otherwise valid template, so a failure comes from the root or the data.
QString resolveReason(const QJsonValue &root, const QJsonObject &data = {}) {
    return reasonOf(resolveCardTree(cardTemplate(root), data));
}

struct LimitCase {
    const char *name;
    QJsonValue root;
    const char *reason;
};

TEST(CardTemplateLimits, StructuralLimitsAndTheirReasons) {
    // One over the limit of 500 code points; a row below shows that exactly 500 pass.
    const QString longAscii(501, u'a');
    const QString longUnits(1001, u'a');
    QString emoji;
    for (int i = 0; i < 501; ++i)
        emoji += u"\U0001F600"_s; // 1002 UTF-16 units, 501 code points
    // Together with the row that holds them these make 202 nodes, against a limit of 200.
    QJsonArray tooManyChildren;
    for (int i = 0; i < 201; ++i)
        tooManyChildren.append(QJsonObject{{u"t"_s, u"divider"_s}});
    // A child that is no object makes the template invalid, while an object with an unknown or
    // missing t is reported as an unsupported component. The nested clock case passes no rows, so
    // the long literal has to be found in the item template itself and not in an expanded row.
    const LimitCase cases[] = {
        {"200 nodes pass", wideTree(200), "ok"},
        {"201 nodes fail", wideTree(201), "node_limit_exceeded"},
        {"201 children fail", QJsonObject{{u"t"_s, u"row"_s}, {u"children"_s, tooManyChildren}},
         "node_limit_exceeded"},
        {"12 deep pass", deepTree(12), "ok"},
        {"13 deep fail", deepTree(13), "depth_limit_exceeded"},
        {"node not an object", QJsonObject{{u"t"_s, u"col"_s}, {u"children"_s, QJsonArray{1}}}, "invalid_template"},
        {"unknown component", QJsonObject{{u"t"_s, u"webview"_s}}, "unsupported_component"},
        {"missing t", QJsonObject{{u"value"_s, u"x"_s}}, "unsupported_component"},
        {"500 code points pass", textNode(QString(500, u'a')), "ok"},
        {"501 code points fail", textNode(longAscii), "text_limit_exceeded"},
        {"1001 UTF-16 units fail", textNode(longUnits), "text_limit_exceeded"},
        {"astral text over both limits", textNode(emoji), "text_limit_exceeded"},
        {"long literal label", QJsonObject{{u"t"_s, u"badge"_s}, {u"label"_s, longAscii}}, "text_limit_exceeded"},
        {"long clock in a nested list item",
         QJsonObject{{u"t"_s, u"list"_s}, {u"items"_s, ref(u"data.rows"_s)}, {u"key"_s, u"@.id"_s},
                     {u"item"_s, QJsonObject{{u"t"_s, u"octo"_s}, {u"clock"_s, longAscii}}}},
         "text_limit_exceeded"},
    };
    for (const LimitCase &c : cases) {
        EXPECT_EQ(resolveReason(c.root), QString::fromLatin1(c.reason)) << c.name;
        // These limits can be judged from the template alone, so the check without data must give
        // the same reason as a full resolve. The braces wrap the bare failure in a resolution
        // without a tree so that reasonOf can name it.
        EXPECT_EQ(reasonOf({checkCardTemplate(cardTemplate(c.root)), std::nullopt}), QString::fromLatin1(c.reason))
            << c.name;
    }
}

TEST(CardTemplateLimits, TemplateAndSchemaFailures) {
    const QJsonObject ok = cardTemplate(textNode(u"hi"_s));
    // Works on a copy of the valid template and sets one field, so each such row differs from a
    // passing template in a single place.
    auto with = [&](const char *field, const QJsonValue &value) {
        QJsonObject t = ok;
        t.insert(QString::fromLatin1(field), value);
        return t;
    };
    // The rows separate two kinds of misfit. A value of the right type outside the known set, such
    // as style huge or gap 5, is an unsupported enum; a value of the wrong type, such as style 3,
    // makes the template invalid. When both occur the enum is reported, as in the row with gap 5
    // and the text value 7. Catalog 5 passes and 6 is refused as too new.
    const struct {
        const char *name;
        QJsonValue cardTemplate;
        const char *reason;
    } cases[] = {
        {"not an object", QJsonArray{}, "invalid_template"},
        {"newer catalog", with("minCatalog", 6), "unsupported_catalog"},
        {"current catalog", with("minCatalog", 5), "ok"},
        {"unknown top field", with("extra", 1), "invalid_template"},
        {"empty key", with("key", u""_s), "invalid_template"},
        {"zero version", with("version", 0), "invalid_template"},
        {"unknown style", cardTemplate(json(R"({"t":"text","value":"a","style":"huge"})")), "unsupported_enum"},
        {"style of wrong type", cardTemplate(json(R"({"t":"text","value":"a","style":3})")), "invalid_template"},
        {"gap not in the scale", cardTemplate(json(R"({"t":"col","gap":5,"children":[]})")), "unsupported_enum"},
        {"unknown action type",
         cardTemplate(json(R"({"t":"button","label":"x","action":{"type":"shell.exec"}})")), "unsupported_enum"},
        {"enum misfit wins over other misfits",
         cardTemplate(json(R"({"t":"col","gap":5,"children":[{"t":"text","value":7}]})")), "unsupported_enum"},
        {"text value of wrong type", cardTemplate(json(R"({"t":"text","value":7})")), "invalid_template"},
        {"bad path", cardTemplate(json(R"({"t":"text","value":{"$":"window.location"}})")), "invalid_template"},
        {"path segment starting with a digit", cardTemplate(json(R"({"t":"text","value":{"$":"data.1a"}})")),
         "invalid_template"},
        {"unknown node field", cardTemplate(json(R"({"t":"divider","html":"<b>"})")), "invalid_template"},
        {"missing required field", cardTemplate(json(R"({"t":"button","label":"x"})")), "invalid_template"},
        {"previewLines out of range", cardTemplate(json(R"({"t":"messageBody","previewLines":7})")),
         "invalid_template"},
        {"shell without summary", with("shell", json(R"({"style":"note"})")), "invalid_template"},
        {"shell of unknown style", with("shell", json(R"({"style":"modal","summary":"s"})")), "unsupported_enum"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reasonOf(resolveCardTree(c.cardTemplate, QJsonObject())), QString::fromLatin1(c.reason)) << c.name;
    // The template is fine here, so the reason comes from the data, which must be an object; even
    // an empty array is refused.
    EXPECT_EQ(reasonOf(resolveCardTree(ok, QJsonArray())), u"invalid_data"_s);
}

struct ResolveCase {
    const char *name;
    const char *root;
    // A null pointer makes the loop use a 600 character string under s instead, which is too long
    // to be worth writing out in the table.
    const char *data;
    const char *expected; // the resolved root as compact JSON, or a reason
};

// Missing data and wrong data are treated differently. A path that leads nowhere gives empty text
// or an empty list, while a present value of the wrong type, such as the number 3 for a text,
// fails the whole resolve. Conditions follow truthiness instead of type: 0 and false drop a node
// with if, yes drops one with unless, and an empty object counts as true.
TEST(CardResolution, ResolvesBindingsConditionsListsAndActions) {
    // Some results in the table are easy to misread. A button is enabled unless told otherwise,
    // but a switch starts disabled and off. List keys keep their type, so 1 and the string 1 may
    // stand side by side while two 1s clash; a numeric 4 appears as n:4. A thumbnail with no url,
    // a file url or inline data vanishes without failing the card. A reminder row gets its press
    // only when canOpenDetail is true, and a repeated taskId fails even if the keys differ.
    const ResolveCase cases[] = {
        {"literal and bound text", R"({"t":"col","children":[{"t":"text","value":"Hi"},{"t":"text","value":{"$":"data.name"}}]})",
         R"({"name":"Ava"})",
         R"({"children":[{"t":"text","value":"Hi"},{"t":"text","value":"Ava"}],"t":"col"})"},
        {"absent text is empty", R"({"t":"text","value":{"$":"data.missing.deeper"}})", "{}",
         R"({"t":"text","value":""})"},
        {"number for text", R"({"t":"text","value":{"$":"data.n"}})", R"({"n":3})", "value_type_mismatch"},
        {"bound text over the limit", R"({"t":"text","value":{"$":"data.s"}})", nullptr, "text_limit_exceeded"},
        {"if and unless drop subtrees",
         R"({"t":"row","children":[{"t":"divider","if":"data.show"},{"t":"divider","unless":"data.hide"},{"t":"badge","if":"data.zero"}]})",
         R"({"show":false,"hide":"yes","zero":0})", R"({"children":[],"t":"row"})"},
        {"truthy objects keep nodes", R"({"t":"row","children":[{"t":"divider","if":"data.o"}]})", R"({"o":{}})",
         R"({"children":[{"t":"divider"}],"t":"row"})"},
        {"switch flag not boolean", R"({"t":"switch","on":{"$":"data.on"},"action":{"type":"fire.ack"}})",
         R"({"on":"yes"})", "value_type_mismatch"},
        {"button enabled by default", R"({"t":"button","label":"Go","action":{"type":"fire.ack"}})", "{}",
         R"({"action":{"type":"fire.ack"},"enabled":true,"label":"Go","t":"button"})"},
        {"switch off by default", R"({"t":"switch","action":{"type":"fire.ack"}})", "{}",
         R"({"action":{"type":"fire.ack"},"enabled":false,"label":"","on":false,"t":"switch"})"},
        {"action args resolved",
         R"({"t":"switch","on":true,"action":{"type":"reminder.setStatus","args":{"taskId":{"$":"data.id"},"status":"PAUSED"}}})",
         R"({"id":9})",
         R"({"action":{"args":{"status":"PAUSED","taskId":9},"type":"reminder.setStatus"},"enabled":false,"label":"","on":true,"t":"switch"})"},
        {"action args invalid",
         R"({"t":"button","action":{"type":"reminder.setStatus","args":{"taskId":{"$":"data.id"},"status":"OFF"}}})",
         R"({"id":9})", "invalid_action_args"},
        {"app key must be lower-case words", R"({"t":"button","action":{"type":"app.open","args":{"appKey":"Bad_Key"}}})",
         "{}", "invalid_action_args"},
        {"list rows with item scope",
         R"({"t":"list","items":{"$":"data.rows"},"key":"@.id","item":{"t":"text","value":{"$":"@.name"}}})",
         R"({"rows":[{"id":1,"name":"a"},{"id":"1","name":"b"}]})",
         R"({"children":[{"t":"text","value":"a"},{"t":"text","value":"b"}],"t":"list"})"},
        {"empty list shows its empty node",
         R"({"t":"list","items":{"$":"data.rows"},"key":"@.id","item":{"t":"divider"},"empty":{"t":"text","value":"none"}})",
         "{}", R"({"children":[{"t":"text","value":"none"}],"t":"list"})"},
        {"list that is not a list", R"({"t":"list","items":{"$":"data.rows"},"key":"@.id","item":{"t":"divider"}})",
         R"({"rows":{"a":1}})", "value_type_mismatch"},
        {"repeated list key", R"({"t":"list","items":{"$":"data.rows"},"key":"@.id","item":{"t":"divider"}})",
         R"({"rows":[{"id":1},{"id":1}]})", "invalid_list_key"},
        {"missing list key", R"({"t":"list","items":{"$":"data.rows"},"key":"@.id","item":{"t":"divider"}})",
         R"({"rows":[{"id":""}]})", "invalid_list_key"},
        {"avatars need strings", R"({"t":"avatars","personNos":{"$":"data.p"}})", R"({"p":["a",2]})",
         "value_type_mismatch"},
        {"octo state from data", R"({"t":"octo","state":{"$":"data.s"}})", R"({"s":"ringing"})",
         R"({"clock":"","clockLabel":"","state":"ringing","t":"octo"})"},
        {"octo state unknown", R"({"t":"octo","state":{"$":"data.s"}})", R"({"s":"asleep"})", "unsupported_enum"},
        {"octo state not a string", R"({"t":"octo","state":{"$":"data.s"}})", R"({"s":1})", "value_type_mismatch"},
        {"thumbnail without url is dropped", R"({"t":"row","children":[{"t":"thumbnail","url":{"$":"data.u"}}]})",
         "{}", R"({"children":[],"t":"row"})"},
        {"thumbnail from a file is dropped", R"({"t":"row","children":[{"t":"thumbnail","url":"file:///etc/passwd"}]})",
         "{}", R"({"children":[],"t":"row"})"},
        {"thumbnail inline data is dropped", R"({"t":"row","children":[{"t":"thumbnail","url":"data:image/png;base64,AA"}]})",
         "{}", R"({"children":[],"t":"row"})"},
        {"thumbnail from https", R"({"t":"thumbnail","url":"https://cdn.test/a.png"})", "{}",
         R"({"badge":"","cacheKey":"","t":"thumbnail","url":"https://cdn.test/a.png"})"},
        {"thumbnail url not a string", R"({"t":"thumbnail","url":{"$":"data.u"}})", R"({"u":1})",
         "value_type_mismatch"},
        {"reminder stack rows",
         R"({"t":"reminderStack","items":{"$":"data.rows"},"key":"@.taskId","rowPress":{"type":"reminder.openDetail","args":{"originConversationId":"c1","taskId":{"$":"@.taskId"}}}})",
         R"({"rows":[{"taskId":4,"title":"Walk","canOpenDetail":true},{"taskId":5,"paused":true}]})",
         R"({"rows":[{"canOpenDetail":true,"deleted":false,"ended":false,"key":"n:4","paused":false,"press":{"args":{"originConversationId":"c1","taskId":4},"type":"reminder.openDetail"},"statusLabel":"","taskId":4,"timeText":"","title":"Walk"},{"canOpenDetail":false,"deleted":false,"ended":false,"key":"n:5","paused":true,"statusLabel":"","taskId":5,"timeText":"","title":""}],"t":"reminderStack"})"},
        {"reminder stack repeated task", R"({"t":"reminderStack","items":{"$":"data.rows"},"key":"@.k"})",
         R"({"rows":[{"taskId":4,"k":"a"},{"taskId":4,"k":"b"}]})", "invalid_list_key"},
        {"reminder stack bad row", R"({"t":"reminderStack","items":{"$":"data.rows"},"key":"@.taskId"})",
         R"({"rows":[{"taskId":0}]})", "value_type_mismatch"},
    };
    for (const ResolveCase &c : cases) {
        QJsonObject data = c.data ? json(c.data).toObject() : QJsonObject{{u"s"_s, QString(600, u'x')}};
        const CardResolution resolution = resolveCardTree(cardTemplate(json(c.root)), data);
        // Prints the resolved root when there is a tree and the reason when there is none, so one
        // comparison serves both kinds of row.
        const QString got = resolution.tree ? QString::fromUtf8(QJsonDocument(resolution.tree->root).toJson(QJsonDocument::Compact))
                                            : reasonOf(resolution);
        // Text starting with a brace is parsed and printed again, so spacing and key order in the
        // table do not matter: QJsonObject keeps its keys sorted. Any other text is taken as a
        // reason.
        const QString expected = QString::fromUtf8(c.expected).startsWith(u'{')
                                     ? QString::fromUtf8(QJsonDocument(json(c.expected).toObject()).toJson(QJsonDocument::Compact))
                                     : QString::fromUtf8(c.expected);
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST(CardResolution, ResolvedLimitsCountExpandedRowsAndDepth) {
    QJsonArray rows;
    // One row over the list limit of 20. The ids differ, so a repeated key cannot be the cause of
    // the failure.
    for (int i = 0; i < 21; ++i)
        rows.append(QJsonObject{{u"id"_s, i}});
    // A row expands to a column and ten dividers, 11 nodes in all.
    const QJsonValue list = json(R"({"t":"list","items":{"$":"data.rows"},"key":"@.id","item":{"t":"col","children":[
        {"t":"divider"},{"t":"divider"},{"t":"divider"},{"t":"divider"},{"t":"divider"},{"t":"divider"},
        {"t":"divider"},{"t":"divider"},{"t":"divider"},{"t":"divider"}]}})");
    // With 21 rows the tree would also have 1 + 21 * 11 = 232 nodes, so this shows that the list
    // limit is reported ahead of the node limit.
    EXPECT_EQ(resolveReason(list, {{u"rows"_s, rows}}), u"list_limit_exceeded"_s);
    // Now 20 rows give 1 + 20 * 11 = 221 nodes, over the limit of 200.
    rows.removeLast();
    // 1 list + 20 rows of 11 nodes: every row fits the list limit, the tree does not.
    EXPECT_EQ(resolveReason(list, {{u"rows"_s, rows}}), u"node_limit_exceeded"_s);
    // 19 rows would still give 210 nodes, so 18 is the largest number that fits.
    while (rows.size() > 18)
        rows.removeLast();
    EXPECT_EQ(resolveReason(list, {{u"rows"_s, rows}}), u"ok"_s); // 1 + 18 * 11 = 199
    // A list item sits one deeper than its list: a list at depth 12 cannot hold one.
    QJsonObject deep = json(R"({"t":"list","items":{"$":"data.rows"},"key":"@.id","item":{"t":"divider"}})").toObject();
    // Eleven rounds wrap the list in eleven columns, which puts it at depth 12 and its item at 13.
    for (int i = 1; i < 12; ++i)
        deep = QJsonObject{{u"t"_s, u"col"_s}, {u"children"_s, QJsonArray{deep}}};
    EXPECT_EQ(resolveReason(deep, {{u"rows"_s, QJsonArray{QJsonObject{{u"id"_s, 1}}}}}), u"depth_limit_exceeded"_s);
}

TEST(CardResolution, PreviewAndFilterDropActions) {
    // Three of the four nodes carry an action: the column through press, the button and the
    // switch. The text is there to show what remains.
    const QJsonObject root = json(R"({"t":"col","press":{"type":"app.open","args":{"appKey":"notes"}},"children":[
        {"t":"button","label":"Ack","action":{"type":"fire.ack"}},
        {"t":"switch","action":{"type":"app.delete","args":{"id":"r1"}}},
        {"t":"text","value":"kept"}]})").toObject();
    // The last argument asks for a preview. The column loses its press but stays, while the button
    // and the switch, which are pointless without an action, are dropped as whole nodes.
    const auto preview = resolveCardTree(cardTemplate(root), QJsonObject(), kCardCatalogVersion, true);
    ASSERT_TRUE(preview.tree);
    EXPECT_EQ(preview.tree->root, json(R"({"t":"col","children":[{"t":"text","value":"kept"}]})").toObject());
    // The filter returns true for an action that may stay, so this one turns away those whose type
    // starts with app.
    const CardActionFilter noApps = [](const QJsonObject &action) {
        return !action.value(u"type"_s).toString().startsWith(u"app."_s);
    };
    const auto filtered = resolveCardTree(cardTemplate(root), QJsonObject(), kCardCatalogVersion, false, noApps);
    ASSERT_TRUE(filtered.tree);
    EXPECT_FALSE(filtered.tree->root.contains(u"press"_s));
    // The switch would delete an app record and is filtered out; the button with fire.ack and the
    // text remain.
    EXPECT_EQ(filtered.tree->root.value(u"children"_s).toArray().size(), 2);
}

TEST(CardResolution, AttachedCardForms) {
    // Both the body and the summary are bound to data.title, so this template has nothing to show
    // until data arrives.
    const QJsonObject noteTemplate = cardTemplate(textNode(ref(u"data.title"_s)),
                                                  {{u"shell"_s, json(R"({"style":"note","summary":{"$":"data.title"}})")}});
    // The message body node and the literal summary need no card data, so this template can be
    // shown while its card is still deferred.
    const QJsonObject messageTemplate = cardTemplate(json(R"({"t":"col","children":[{"t":"messageBody","previewLines":2},{"t":"button","label":"x","action":{"type":"fire.ack"}}]})"),
                                                     {{u"shell"_s, json(R"({"style":"message","summary":"Alarm"})")}});
    QJsonObject deferredMessage = fullCard(messageTemplate, {});
    // Null data marks the card as deferred, as opposed to the empty object that fullCard was
    // given.
    deferredMessage.insert(u"data"_s, QJsonValue::Null);
    QJsonObject deferredNote = fullCard(noteTemplate, {});
    deferredNote.insert(u"data"_s, QJsonValue::Null);
    QJsonObject wrongSchema = fullCard(noteTemplate, {{u"title"_s, u"T"_s}});
    wrongSchema.insert(u"schema"_s, u"plix.card.v1"_s);
    QJsonObject otherRenderer = fullCard(noteTemplate, {});
    otherRenderer.insert(u"renderer"_s, u"html"_s);
    // The time has no offset from UTC and so does not name one moment; such a card is refused, not
    // read as local time.
    QJsonObject badExpiry = fullCard(noteTemplate, {{u"title"_s, u"T"_s}}, {}, u"2027-01-02T10:00:00"_s);

    // Nothing is an outcome of its own: the card is acceptable but there is no tree to draw, as
    // with a hidden card or a deferred note. Null data with only a layout also ends there,
    // although it has no schema, so the deferred form is recognised without one.
    const struct {
        const char *name;
        QJsonValue card;
        const char *outcome; // "tree", "nothing" or a reason
    } cases[] = {
        {"not an object", u"card"_s, "invalid_card"},
        {"hidden", json(R"({"hidden":true})"), "nothing"},
        {"deferred alone", json(R"({"data":null,"layout":{"noteRow":true}})"), "nothing"},
        {"deferred note", deferredNote, "nothing"},
        {"deferred message shows its body", deferredMessage, "tree"},
        {"full", fullCard(noteTemplate, {{u"title"_s, u"T"_s}}), "tree"},
        {"other schema", wrongSchema, "invalid_card"},
        {"other renderer", otherRenderer, "unsupported_renderer"},
        {"expiry without an offset", badExpiry, "invalid_card"},
        {"full with bad data", fullCard(noteTemplate, {{u"title"_s, 5}}), "value_type_mismatch"},
    };
    for (const auto &c : cases) {
        const CardResolution resolution = resolveAttachedCard(c.card);
        // The failure is looked at first; with neither a failure nor a tree the outcome is
        // nothing.
        const QString outcome = resolution.failure ? reasonOf(resolution) : resolution.tree ? u"tree"_s : u"nothing"_s;
        EXPECT_EQ(outcome, QString::fromLatin1(c.outcome)) << c.name;
    }
    // A deferred message is resolved like a preview, because its actions could not be filled from
    // data that has not arrived.
    const CardResolution preview = resolveAttachedCard(deferredMessage);
    ASSERT_TRUE(preview.tree);
    EXPECT_EQ(preview.tree->root.value(u"children"_s).toArray().size(), 1) << "preview leaves the button out";
    const CardResolution note = resolveAttachedCard(fullCard(noteTemplate, {{u"title"_s, u"Tea"_s}}));
    // The shell is resolved along with the body: the summary comes from data.title, and the fields
    // the template leaves out get defaults, an empty detail and collapsed false.
    EXPECT_EQ(note.tree->shell, json(R"({"style":"note","summary":"Tea","detail":"","collapsed":false})").toObject());
}

} // namespace
