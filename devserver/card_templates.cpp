#include "devserver/card_templates.h"

#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// Malformed JSON raises no error: fromJson gives a null document and object() an empty object, so
// a typo in a template shows up as a card with an empty template.
QJsonObject parse(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A reminder list: one switch per reminder, pausing or resuming it.
const char *const kReminders = R"({
  "key": "reminder.list", "version": 1, "minCatalog": 1, "dataContract": 1,
  "shell": {"style": "note", "summary": {"$": "data.title"}},
  "root": {"t": "col", "gap": 8, "children": [
    {"t": "row", "gap": 8, "align": "center", "children": [
      {"t": "icon", "name": "bell", "tone": "accent"},
      {"t": "text", "value": {"$": "data.title"}, "style": "title"}]},
    {"t": "list", "items": {"$": "data.reminders"}, "key": "@.taskId",
     "item": {"t": "row", "gap": 8, "align": "center", "justify": "space-between", "surface": "subcard", "children": [
       {"t": "col", "gap": 4, "children": [
         {"t": "text", "value": {"$": "@.title"}, "style": "body"},
         {"t": "text", "value": {"$": "@.timeText"}, "style": "meta", "tone": "secondary"}]},
       {"t": "switch", "on": {"$": "@.on"}, "enabled": true, "label": {"$": "@.title"},
        "action": {"type": "reminder.setStatus", "args": {"taskId": {"$": "@.taskId"}, "status": {"$": "@.toggleStatus"}}}}]},
     "empty": {"t": "text", "value": "No reminders yet", "tone": "tertiary"}},
    {"t": "button", "label": "Manage reminders", "variant": "link",
     "action": {"type": "reminder.openManage", "args": {"conversationId": {"$": "data.conversationId"}}}}]}
})";

// A ringing alarm the user acknowledges.
const char *const kFire = R"({
  "key": "reminder.fire", "version": 1, "minCatalog": 1, "dataContract": 1,
  "shell": {"style": "message", "summary": {"$": "data.headline"}, "collapsedByDefault": false},
  "root": {"t": "col", "gap": 8, "children": [
    {"t": "messageBody", "previewLines": 3},
    {"t": "row", "gap": 12, "align": "center", "surface": "subcard", "children": [
      {"t": "octo", "clock": {"$": "data.clock"}, "clockLabel": {"$": "data.clockLabel"}, "variant": "hero",
       "state": {"$": "data.octoState"}},
      {"t": "col", "gap": 4, "children": [
        {"t": "text", "value": {"$": "data.headline"}, "style": "title"},
        {"t": "text", "value": {"$": "data.hint"}, "style": "meta", "tone": "secondary", "if": "data.hint"},
        {"t": "sticker", "label": "Ringing", "icon": "clock", "if": "data.canAck"},
        {"t": "sticker", "label": "Done", "icon": "check", "if": "data.acknowledged"}]}]},
    {"t": "button", "label": "I'm up", "variant": "primary", "if": "data.canAck", "action": {"type": "fire.ack"}}]}
})";

// One record of a mini app, with a field the user can flip from the chat.
const char *const kAppRecord = R"({
  "key": "app.record", "version": 1, "minCatalog": 1, "dataContract": 1,
  "root": {"t": "col", "gap": 8, "surface": "subcard", "children": [
    {"t": "row", "gap": 8, "align": "center", "children": [
      {"t": "badge", "label": {"$": "data.appName"}, "tone": "accent"},
      {"t": "text", "value": {"$": "data.record.title"}, "style": "title", "lines": 1}]},
    {"t": "text", "value": {"$": "data.record.note"}, "style": "body", "lines": 3},
    {"t": "avatars", "personNos": {"$": "data.record.addedBy"}},
    {"t": "divider"},
    {"t": "switch", "on": {"$": "data.record.visited"}, "enabled": true, "label": "Been there",
     "action": {"type": "app.update", "args": {"id": {"$": "data.record._id"}, "field": "visited",
                                               "value": {"$": "data.record.nextVisited"}}}},
    {"t": "button", "label": "Open the list", "variant": "subtle",
     "action": {"type": "app.open", "args": {"appKey": "places", "route": "/list"}}}]}
})";

} // namespace

QJsonObject cardTemplateFor(DemoCardKind kind) {
    // There is no default case, so compilers that check enum switches can point out a kind added
    // without a template.
    switch (kind) {
    case DemoCardKind::Reminders:
        // The switch sends the reminder's own toggleStatus, so the data must hold the next status
        // beside the present one.
        return parse(kReminders);
    case DemoCardKind::Fire:
        // The button and the Ringing sticker depend on canAck and the Done sticker on
        // acknowledged, the two flags that fire.ack flips.
        return parse(kFire);
    case DemoCardKind::AppRecord:
        // The switch shows record.visited but sends record.nextVisited, which app.update
        // recomputes after the change.
        return parse(kAppRecord);
    }
    return {};
}

// The names are saved in the kind column of cards, so renaming one leaves stored rows with a kind
// that cardKindNamed no longer finds.
QString cardKindName(DemoCardKind kind) {
    switch (kind) {
    case DemoCardKind::Reminders:
        return u"reminders"_s;
    case DemoCardKind::Fire:
        return u"fire"_s;
    case DemoCardKind::AppRecord:
        return u"app"_s;
    }
    return {};
}

// Inverts cardKindName by trying the listed kinds in turn, so a new enum value must be added to
// this list too, or its stored name will not be found. "fire" matches on the second try; "Fire"
// matches none, as the comparison is case-sensitive.
std::optional<DemoCardKind> cardKindNamed(const QString &name) {
    for (const DemoCardKind kind : {DemoCardKind::Reminders, DemoCardKind::Fire, DemoCardKind::AppRecord}) {
        if (cardKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

} // namespace plix::devserver
