/*
 * Turns a card template and its data into a tree whose references are replaced by values, or into
 * one failure reason. resolveAttachedCard takes a whole card, settles hidden cards and null data
 * itself, and passes the rest to resolveCardTree, which checks the template before a Resolver
 * walks it. Resolver::node calls itself for children and list rows, and the whole walk shares one
 * node count and one message body flag. Failures deep in the walk are thrown by failCard and
 * become results in the two public functions. An empty result means there is no card to show and
 * nothing went wrong.
 */
#include "core/cards/card_actions.h"
#include "core/cards/card_binding.h"
#include "core/cards/card_components.h"
#include "core/cards/card_image_url.h"
#include "core/cards/card_template.h"
#include "core/cards/card_wire.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The upper bound is 2^53 - 1, up to which a double holds every integer exactly, so a later cast
// to qint64 loses nothing. 0, 1.5 and "3" all fail.
bool isPositiveInteger(const QJsonValue &value) {
    const double d = value.toDouble(-1);
    return value.isDouble() && d >= 1 && d <= 9007199254740991.0 && std::floor(d) == d;
}

// The text of a list key: a non-empty string or a finite number, typed so
// that "1" and 1 stay apart.
QString listKey(const QJsonValue &key) {
    if (key.isString() && !key.toString().isEmpty())
        return u"s:"_s + key.toString();
    // 17 significant digits keep any two different doubles apart, so distinct numbers never
    // collide as keys.
    if (key.isDouble() && std::isfinite(key.toDouble()))
        return u"n:"_s + QString::number(key.toDouble(), 'g', 17);
    failCard(CardFailure::InvalidListKey);
}

// Resolves a single card. The node count and the message body flag add up over the walk, so use a
// new instance for each card. The data and the filter are held by reference and must outlive it.
class Resolver {
public:
    Resolver(const QJsonObject &data, bool previewOnly, const CardActionFilter &filter)
        : data_(data), previewOnly_(previewOnly), filter_(filter) {}

    // Nullopt means the node is left out and the caller goes on without it; a fault throws
    // instead. `item` is the row of the nearest enclosing list, or null outside one.
    std::optional<QJsonObject> node(const QJsonObject &node, int depth, const QJsonValue *item) {
        const CardScope scope{&data_, item};
        // Conditions come before the limits and before any other field is read, so a hidden node
        // costs nothing and bad data beneath it cannot fail the card. A missing path is false:
        // `if` then hides the node and `unless` keeps it.
        const QJsonValue when = node.value(u"if"_s);
        if (when.isString() && !isTruthy(readCardPath(when.toString(), scope)))
            return std::nullopt;
        const QJsonValue unless = node.value(u"unless"_s);
        if (unless.isString() && isTruthy(readCardPath(unless.toString(), scope)))
            return std::nullopt;
        // The root has depth 1, so twelve levels pass and a node on the thirteenth fails.
        if (depth > kCardMaxDepth)
            failCard(CardFailure::DepthLimitExceeded);
        // The count covers the whole card, repeated list rows included. A list of 20 rows with 10
        // nodes each makes 201 with the list itself and fails. Nodes dropped further down, such as
        // a filtered button, have already been counted.
        if (++count_ > kCardMaxNodes)
            failCard(CardFailure::NodeLimitExceeded);

        const QString t = node.value(u"t"_s).toString();
        QJsonObject out{{u"t"_s, t}};
        // cardComponent gives nullopt for an unknown name and the result is used unchecked, so
        // only templates that passed checkCardTemplate may come here.
        switch (*cardComponent(t)) {
        case CardComponent::Col:
        case CardComponent::Row: {
            // `wrap` is a field of rows only; copy skips absent fields, so one list serves both
            // components.
            copy(node, out, {u"gap", u"align", u"justify", u"surface", u"wrap"});
            press(node, scope, out);
            QJsonArray children;
            for (const QJsonValue &child : node.value(u"children"_s).toArray()) {
                if (auto resolved = this->node(child.toObject(), depth + 1, item))
                    children.append(*resolved);
            }
            out.insert(u"children"_s, children);
            break;
        }
        case CardComponent::List:
            // The rows go out as plain `children`, so a resolved list has the same shape as a col
            // and no longer carries `items` or `key`.
            out.insert(u"children"_s, list(node, depth, scope));
            break;
        case CardComponent::MessageBody:
            copy(node, out, {u"previewLines", u"linkPreview"});
            hasMessageBody_ = true;
            break;
        case CardComponent::ReminderStack:
            reminderStack(node, scope, out);
            break;
        case CardComponent::Text:
            out.insert(u"value"_s, text(node.value(u"value"_s), scope));
            copy(node, out, {u"style", u"tone", u"lines", u"expandable"});
            break;
        case CardComponent::Sticker:
            out.insert(u"label"_s, text(node.value(u"label"_s), scope));
            copy(node, out, {u"icon"});
            break;
        case CardComponent::Octo: {
            out.insert(u"clock"_s, text(node.value(u"clock"_s), scope));
            out.insert(u"clockLabel"_s, text(node.value(u"clockLabel"_s), scope));
            copy(node, out, {u"variant"});
            // A state read through a reference is known only now, so its type and name are checked
            // here. An absent one is left out of the result.
            const QJsonValue state = bindCardValue(node.value(u"state"_s), scope);
            if (!state.isUndefined()) {
                if (!state.isString())
                    failCard(CardFailure::ValueTypeMismatch);
                const QString name = state.toString();
                if (name != u"idle"_s && name != u"ringing"_s && name != u"done"_s)
                    failCard(CardFailure::UnsupportedEnum);
                out.insert(u"state"_s, name);
            }
            press(node, scope, out);
            break;
        }
        case CardComponent::Avatars: {
            // Unlike the items of a list, persons that are absent from the data fail the card.
            const QJsonValue persons = bindCardValue(node.value(u"personNos"_s), scope);
            if (!persons.isArray())
                failCard(CardFailure::ValueTypeMismatch);
            const QJsonArray list = persons.toArray();
            if (list.size() > kCardMaxListItems)
                failCard(CardFailure::ListLimitExceeded);
            for (const QJsonValue &person : list) {
                if (!person.isString())
                    failCard(CardFailure::ValueTypeMismatch);
            }
            out.insert(u"personNos"_s, list);
            break;
        }
        case CardComponent::Thumbnail: {
            // A wrong type or an overlong URL fails the card, but a missing, empty or disallowed
            // URL only drops the thumbnail. The length is checked before the URL is parsed.
            const QJsonValue url = bindCardValue(node.value(u"url"_s), scope);
            if (!url.isUndefined() && !url.isString())
                failCard(CardFailure::ValueTypeMismatch);
            if (url.toString().size() > kCardMaxUrlLength)
                failCard(CardFailure::TextLimitExceeded);
            if (url.toString().isEmpty() || !isAllowedCardImageUrl(url.toString()))
                return std::nullopt;
            out.insert(u"url"_s, url.toString());
            out.insert(u"cacheKey"_s, text(node.value(u"cacheKey"_s), scope));
            out.insert(u"badge"_s, text(node.value(u"badge"_s), scope));
            break;
        }
        case CardComponent::Badge:
            out.insert(u"label"_s, text(node.value(u"label"_s), scope));
            copy(node, out, {u"tone"});
            break;
        case CardComponent::Icon:
            copy(node, out, {u"name", u"tone"});
            break;
        case CardComponent::Switch:
        case CardComponent::Button: {
            // The filter judges the resolved action, so resolving comes first and bad arguments
            // fail the card even in a preview. A refused action removes the whole control, whereas
            // a col or row only loses its press.
            const auto action = resolveAction(node.value(u"action"_s), scope);
            if (previewOnly_ || (filter_ && !filter_(action)))
                return std::nullopt;
            out.insert(u"action"_s, action);
            out.insert(u"label"_s, text(node.value(u"label"_s), scope));
            const QJsonValue enabled = node.value(u"enabled"_s);
            // With no `enabled` field a button is on and a switch is off. A button whose `enabled`
            // is a reference to missing data is off too, since the field itself is there and flag
            // gives false.
            out.insert(u"enabled"_s, enabled.isUndefined() && t == u"button"_s ? true : flag(enabled, scope));
            if (t == u"switch"_s)
                out.insert(u"on"_s, flag(node.value(u"on"_s), scope));
            else
                copy(node, out, {u"variant"});
            break;
        }
        case CardComponent::Divider:
            break;
        }
        return out;
    }

    // There is no list item here, so a path starting with "@" reads as absent and gives an empty
    // text or false.
    QJsonObject shell(const QJsonObject &shell) {
        const CardScope scope{&data_, nullptr};
        return QJsonObject{
            {u"style"_s, shell.value(u"style"_s)},
            {u"summary"_s, text(shell.value(u"summary"_s), scope)},
            {u"detail"_s, text(shell.value(u"detail"_s), scope)},
            {u"collapsed"_s, flag(shell.value(u"collapsedByDefault"_s), scope)},
        };
    }

    bool hasMessageBody() const { return hasMessageBody_; }

private:
    // Values are taken over as written, without binding, so this suits only fields that cannot be
    // references.
    static void copy(const QJsonObject &from, QJsonObject &to, std::initializer_list<QStringView> fields) {
        for (const QStringView field : fields) {
            const QJsonValue value = from.value(field);
            if (!value.isUndefined())
                to.insert(field, value);
        }
    }

    // Absent gives an empty text, but a JSON null is a value of the wrong type and fails. The
    // limit applies to the bound text, so long data fails as well as a long literal.
    static QString text(const QJsonValue &value, const CardScope &scope) {
        const QJsonValue bound = bindCardValue(value, scope);
        if (bound.isUndefined())
            return {};
        if (!bound.isString())
            failCard(CardFailure::ValueTypeMismatch);
        const QString result = bound.toString();
        if (!fitsCardTextLimit(result))
            failCard(CardFailure::TextLimitExceeded);
        return result;
    }

    static bool flag(const QJsonValue &value, const CardScope &scope) {
        const QJsonValue bound = bindCardValue(value, scope);
        if (bound.isUndefined())
            return false;
        if (!bound.isBool())
            failCard(CardFailure::ValueTypeMismatch);
        return bound.toBool();
    }

    // Binds the arguments and then has the result checked. An argument whose reference is absent
    // is dropped, so the check sees it as not given. Only the top level of `args` is bound; a
    // reference nested inside an argument stays as it is.
    static QJsonObject resolveAction(const QJsonValue &value, const CardScope &scope) {
        const QJsonObject action = value.toObject();
        QJsonObject resolved{{u"type"_s, action.value(u"type"_s)}};
        const QJsonObject args = action.value(u"args"_s).toObject();
        if (!args.isEmpty()) {
            QJsonObject out;
            for (auto it = args.begin(); it != args.end(); ++it) {
                const QJsonValue bound = bindCardValue(it.value(), scope);
                if (!bound.isUndefined())
                    out.insert(it.key(), bound);
            }
            resolved.insert(u"args"_s, out);
        }
        if (!checkResolvedCardAction(resolved))
            failCard(CardFailure::InvalidActionArgs);
        return resolved;
    }

    // A press is resolved (and must be valid) even where it is then left out.
    void press(const QJsonObject &node, const CardScope &scope, QJsonObject &out) {
        const QJsonValue value = node.value(u"press"_s);
        if (value.isUndefined())
            return;
        const QJsonObject action = resolveAction(value, scope);
        // An unset filter lets every action through.
        if (!previewOnly_ && (!filter_ || filter_(action)))
            out.insert(u"press"_s, action);
    }

    QJsonArray list(const QJsonObject &node, int depth, const CardScope &scope) {
        const QJsonValue items = bindCardValue(node.value(u"items"_s), scope);
        QJsonArray rows;
        // Absent items count as an empty list and show `empty`, while null or any other type fails
        // the card.
        if (!items.isUndefined() && !items.isArray())
            failCard(CardFailure::ValueTypeMismatch);
        const QJsonArray list = items.toArray();
        if (list.size() > kCardMaxListItems)
            failCard(CardFailure::ListLimitExceeded);
        if (list.isEmpty()) {
            const QJsonValue empty = node.value(u"empty"_s);
            if (empty.isObject()) {
                // The placeholder belongs to no row, so it keeps the item of the surrounding list,
                // if there is one.
                if (auto resolved = this->node(empty.toObject(), depth + 1, scope.item))
                    rows.append(*resolved);
            }
            return rows;
        }
        const QString keyPath = node.value(u"key"_s).toString();
        const QJsonObject item = node.value(u"item"_s).toObject();
        QSet<QString> keys;
        // Inside the row "@" means this row, and an outer list's item can no longer be reached.
        // The key is read before the row's node, so a row hidden by its own `if` still needs a
        // valid and unique key.
        for (const QJsonValue &row : list) {
            const QString key = listKey(readCardPath(keyPath, CardScope{&data_, &row}));
            if (keys.contains(key))
                failCard(CardFailure::InvalidListKey);
            keys.insert(key);
            if (auto resolved = this->node(item, depth + 1, &row))
                rows.append(*resolved);
        }
        return rows;
    }

    // Builds the rows from fixed field names in the data rather than from child nodes. They do not
    // add to the node count and have their own limit. Absent items fail here, unlike in a list.
    void reminderStack(const QJsonObject &node, const CardScope &scope, QJsonObject &out) {
        const QJsonValue items = bindCardValue(node.value(u"items"_s), scope);
        if (!items.isArray())
            failCard(CardFailure::ValueTypeMismatch);
        const QJsonArray list = items.toArray();
        if (list.size() > kCardMaxStackRows)
            failCard(CardFailure::ListLimitExceeded);
        const QString keyPath = node.value(u"key"_s).toString();
        const QJsonValue rowPress = node.value(u"rowPress"_s);
        QSet<QString> keys;
        QSet<qint64> tasks;
        QJsonArray rows;
        for (const QJsonValue &row : list) {
            if (!row.isObject())
                failCard(CardFailure::ValueTypeMismatch);
            const QJsonObject object = row.toObject();
            const QJsonValue taskId = object.value(u"taskId"_s);
            if (!isPositiveInteger(taskId))
                failCard(CardFailure::ValueTypeMismatch);
            QJsonObject resolved{{u"taskId"_s, taskId}};
            // Absent fields are written as empty text, and the flags below as false, so each
            // resolved row has the same set of keys.
            for (const QString &field : {u"title"_s, u"timeText"_s, u"statusLabel"_s}) {
                const QJsonValue value = object.value(field);
                if (!value.isUndefined() && !value.isString())
                    failCard(CardFailure::ValueTypeMismatch);
                if (!fitsCardTextLimit(value.toString()))
                    failCard(CardFailure::TextLimitExceeded);
                resolved.insert(field, value.toString());
            }
            for (const QString &field : {u"paused"_s, u"ended"_s, u"deleted"_s, u"canOpenDetail"_s}) {
                const QJsonValue value = object.value(field);
                if (!value.isUndefined() && !value.isBool())
                    failCard(CardFailure::ValueTypeMismatch);
                resolved.insert(field, value.toBool());
            }
            const QString key = listKey(readCardPath(keyPath, CardScope{&data_, &row}));
            const qint64 task = qint64(taskId.toDouble());
            // Both the key and the task must be unique: rows keyed "a" and "b" that share taskId 7
            // fail.
            if (keys.contains(key) || tasks.contains(task))
                failCard(CardFailure::InvalidListKey);
            keys.insert(key);
            tasks.insert(task);
            resolved.insert(u"key"_s, key);
            // The press is resolved only for rows that can open their detail, so its arguments
            // need not be valid for the others.
            if (object.value(u"canOpenDetail"_s).toBool() && !rowPress.isUndefined()) {
                const QJsonObject action = resolveAction(rowPress, CardScope{&data_, &row});
                if (!previewOnly_ && (!filter_ || filter_(action)))
                    resolved.insert(u"press"_s, action);
            }
            rows.append(resolved);
        }
        out.insert(u"rows"_s, rows);
    }

    const QJsonObject &data_;
    bool previewOnly_;
    const CardActionFilter &filter_;
    int count_ = 0;
    bool hasMessageBody_ = false;
};

// Carries the message body flag beside the tree, because the choice to show a preview depends on
// it.
struct Resolved {
    CardTree tree;
    bool hasMessageBody = false;
};

// Needs a template that passed checkCardTemplate, and lets CardFailureSignal through, so callers
// must catch it. A root hidden by its condition is no failure: the tree just keeps its default
// root.
Resolved resolveChecked(const QJsonObject &cardTemplate, const QJsonObject &data, bool previewOnly,
                        const CardActionFilter &filter) {
    Resolver resolver(data, previewOnly, filter);
    Resolved out;
    if (auto root = resolver.node(cardTemplate.value(u"root"_s).toObject(), 1, nullptr))
        out.tree.root = *root;
    const QJsonValue shell = cardTemplate.value(u"shell"_s);
    if (shell.isObject())
        out.tree.shell = resolver.shell(shell.toObject());
    out.hasMessageBody = resolver.hasMessageBody();
    return out;
}

CardResolution failed(CardFailure reason) {
    return CardResolution{reason, std::nullopt};
}

} // namespace

CardResolution resolveCardTree(const QJsonValue &cardTemplate, const QJsonValue &data, int catalog, bool previewOnly,
                               const CardActionFilter &filter) {
    // The template is checked before the data, so when both are bad the template's reason is the
    // one reported.
    if (const auto failure = checkCardTemplate(cardTemplate, catalog))
        return failed(*failure);
    if (!data.isObject())
        return failed(CardFailure::InvalidData);
    try {
        // The temporary objects last until the end of this expression, which covers the Resolver's
        // reference to the data.
        return CardResolution{std::nullopt,
                              resolveChecked(cardTemplate.toObject(), data.toObject(), previewOnly, filter).tree};
    } catch (const CardFailureSignal &failure) {
        return failed(failure.reason);
    }
}

CardResolution resolveAttachedCard(const QJsonValue &card, int catalog, const CardActionFilter &filter) {
    if (!card.isObject())
        return failed(CardFailure::InvalidCard);
    const QJsonObject object = card.toObject();
    const QJsonValue renderer = object.value(u"renderer"_s);
    // This comes before the hidden check, so a card with another renderer fails even when hidden.
    // A card that names no renderer goes on.
    if (renderer.isString() && renderer.toString() != u"dsl"_s)
        return failed(CardFailure::UnsupportedRenderer);
    if (object.value(u"hidden"_s) == QJsonValue(true))
        return {};
    const QJsonValue data = object.value(u"data"_s);
    const QJsonValue cardTemplate = object.value(u"template"_s);
    // Only an explicit null leads to the preview. A card with no `data` at all goes on to
    // resolveCardTree, which refuses it as InvalidData once the template passes.
    if (data.isNull()) {
        if (cardTemplate.isUndefined())
            return {};
        if (const auto failure = checkCardTemplate(cardTemplate, catalog))
            return failed(*failure);
        // The check is given a copy with an empty object in place of the null, so it judges the
        // rest of the card.
        QJsonObject full = object;
        full.insert(u"data"_s, QJsonObject());
        if (!isFullAttachedCard(full))
            return failed(CardFailure::InvalidCard);
        const QJsonObject shell = cardTemplate.toObject().value(u"shell"_s).toObject();
        if (shell.value(u"style"_s) != QJsonValue(u"message"_s))
            return {};
        try {
            // With empty data each "data" reference is absent, and buttons, switches and presses
            // are left out. The preview is kept only if a message body was reached; otherwise
            // there is no card yet.
            Resolved preview = resolveChecked(cardTemplate.toObject(), QJsonObject(), true, filter);
            if (!preview.hasMessageBody)
                return {};
            return CardResolution{std::nullopt, preview.tree};
        } catch (const CardFailureSignal &failure) {
            return failed(failure.reason);
        }
    }
    CardResolution resolution = resolveCardTree(cardTemplate, data, catalog, false, filter);
    // The whole card is checked last, so a more exact reason from the template or the data is
    // reported ahead of InvalidCard.
    if (resolution.ok() && !isFullAttachedCard(object))
        return failed(CardFailure::InvalidCard);
    return resolution;
}

} // namespace plix
