/*
 * Vets a card template in two recursive passes, before any data is known. The structural pass
 * throws at the first breach of depth, node count, component name or literal text length. The
 * schema pass then compares each field with the component table and records misfits in flags
 * instead of stopping, so the order of fields does not decide which failure is reported. It has no
 * depth or count limit of its own, which is why checkCardTemplate runs the structural pass first.
 */
#include "core/cards/card_actions.h"
#include "core/cards/card_binding.h"
#include "core/cards/card_components.h"
#include "core/cards/card_template.h"

#include "core/text/unicode_length.h"

#include <QtCore/QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Literal fields whose length the structural pass bounds.
constexpr QStringView kLimitedTextFields[] = {u"value", u"label", u"clock", u"clockLabel", u"badge"};
// Fields holding nodes, walked by the structural pass.
constexpr QStringView kChildNodeFields[] = {u"item", u"empty"};

// One instance serves one walk, because count_ keeps adding up over the whole tree. A breach
// leaves through failCard, which unwinds the recursion up to checkCardTemplateStructure.
class StructureCheck {
public:
    // The root is depth 1 and its direct children depth 2. Limits are tested before the value is
    // looked at, so recursion stops at the limit whatever the input holds. The walk is parent
    // first, and the first breach met decides the reason.
    void node(const QJsonValue &value, int depth) {
        if (depth > kCardMaxDepth)
            failCard(CardFailure::DepthLimitExceeded);
        // Counted before comparing: exactly kCardMaxNodes nodes pass and the next one fails.
        if (++count_ > kCardMaxNodes)
            failCard(CardFailure::NodeLimitExceeded);
        // A template without a root arrives here as an undefined value and fails as
        // InvalidTemplate.
        if (!value.isObject())
            failCard(CardFailure::InvalidTemplate);
        const QJsonObject object = value.toObject();
        const QJsonValue t = object.value(u"t"_s);
        // A missing or non-string name is reported like an unknown one, as UnsupportedComponent.
        if (!t.isString() || !cardComponent(t.toString()))
            failCard(CardFailure::UnsupportedComponent);
        for (const QStringView field : kLimitedTextFields) {
            // A reference is an object, not a string, so its text is not measured here; its length
            // is unknown until data is bound.
            const QJsonValue text = object.value(field);
            if (text.isString() && !fitsCardTextLimit(text.toString()))
                failCard(CardFailure::TextLimitExceeded);
        }
        const QJsonValue children = object.value(u"children"_s);
        // Anything but an array is passed over here. A list that is too long by itself fails
        // before its nodes are walked, so it reports the node limit even if its first child is
        // broken in another way.
        if (children.isArray()) {
            const QJsonArray list = children.toArray();
            if (list.size() > kCardMaxNodes)
                failCard(CardFailure::NodeLimitExceeded);
            for (const QJsonValue &child : list)
                node(child, depth + 1);
        }
        for (const QStringView field : kChildNodeFields) {
            const QJsonValue child = object.value(field);
            // Undefined means the field is absent. A present null is still walked as a node and
            // fails as InvalidTemplate.
            if (!child.isUndefined())
                node(child, depth + 1);
        }
    }

private:
    int count_ = 0;
};

// Accepts whole numbers from 1 to 2^53 - 1, the range in which a double holds integers exactly.
// 2.5 fails because its floor is 2, and a numeric string fails isDouble.
bool isPositiveInteger(const QJsonValue &value) {
    const double d = value.toDouble(-1);
    return value.isDouble() && d >= 1 && d <= 9007199254740991.0 && std::floor(d) == d;
}

// The schema pass: an unknown enumeration value anywhere makes the failure
// "unsupported_enum", any other misfit "invalid_template".
class SchemaCheck {
public:
    // To be read after the whole walk: a later field can still set enumMisfit_, which outranks an
    // otherMisfit_ set earlier.
    std::optional<CardFailure> result() const {
        if (enumMisfit_)
            return CardFailure::UnsupportedEnum;
        if (otherMisfit_)
            return CardFailure::InvalidTemplate;
        return std::nullopt;
    }

    void textValue(const QJsonValue &value) {
        if (!value.isString() && !reference(value))
            otherMisfit_ = true;
    }

    void boolValue(const QJsonValue &value) {
        if (!value.isBool() && !reference(value))
            otherMisfit_ = true;
    }

    // The key set is closed: style and summary are required, detail and collapsedByDefault
    // optional. The style must be a literal, since choice takes no reference. A shell with just a
    // style of "note" is an ordinary misfit for want of a summary, while a style of "banner" is an
    // enumeration misfit.
    void shell(const QJsonValue &value) {
        if (!value.isObject()) {
            otherMisfit_ = true;
            return;
        }
        const QJsonObject shell = value.toObject();
        for (auto it = shell.begin(); it != shell.end(); ++it) {
            const QString key = it.key();
            if (key == u"style"_s)
                choice(it.value(), {u"note", u"message"});
            else if (key == u"summary"_s || key == u"detail"_s)
                textValue(it.value());
            else if (key == u"collapsedByDefault"_s)
                boolValue(it.value());
            else
                otherMisfit_ = true;
        }
        if (!shell.contains(u"style"_s) || !shell.contains(u"summary"_s))
            otherMisfit_ = true;
    }

    // The component's field table drives the check: first each key present is judged, then each
    // required field is looked for. A misfit does not end the walk, so siblings and deeper nodes
    // can still reveal an enumeration misfit.
    void node(const QJsonValue &value) {
        const QJsonObject object = value.toObject();
        const auto component = cardComponent(object.value(u"t"_s).toString());
        if (!component) {
            otherMisfit_ = true;
            return;
        }
        const auto fields = cardComponentFields(*component);
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            if (key == u"t"_s)
                continue;
            // Handled ahead of the table lookup, so both conditions are accepted on any component.
            // They take a bare path string, not a reference object.
            if (key == u"if"_s || key == u"unless"_s) {
                path(it.value());
                continue;
            }
            const CardField *field = nullptr;
            for (const CardField &candidate : fields) {
                if (candidate.name == key)
                    field = &candidate;
            }
            if (!field) {
                otherMisfit_ = true;
                continue;
            }
            fieldValue(*field, it.value());
        }
        // Tests presence alone; the values of the fields that are there were judged in the loop
        // above.
        for (const CardField &field : fields) {
            if (field.required && !object.contains(field.name))
                otherMisfit_ = true;
        }
    }

private:
    // Needs both the reference shape and a well-formed path. A reference with a bad path counts as
    // none, so the callers treat it as a misfit.
    bool reference(const QJsonValue &value) {
        const auto ref = cardReference(value);
        return ref && isCardPath(*ref);
    }

    void path(const QJsonValue &value) {
        if (!value.isString() || !isCardPath(value.toString()))
            otherMisfit_ = true;
    }

    // Separates the two failures: a value that is no string is an ordinary misfit, a string
    // outside the list an enumeration misfit. The comparison is case-sensitive, so "Note" does not
    // match "note".
    void choice(const QJsonValue &value, std::initializer_list<QStringView> choices) {
        if (!value.isString()) {
            otherMisfit_ = true;
            return;
        }
        for (const QStringView option : choices) {
            if (value.toString() == option)
                return;
        }
        enumMisfit_ = true;
    }

    void action(const QJsonValue &value) {
        if (!value.isObject()) {
            otherMisfit_ = true;
            return;
        }
        const QJsonObject action = value.toObject();
        for (auto it = action.begin(); it != action.end(); ++it) {
            if (it.key() != u"type"_s && it.key() != u"args"_s)
                otherMisfit_ = true;
        }
        const QJsonValue type = action.value(u"type"_s);
        // A missing type is undefined, not a string, and so lands here as an ordinary misfit; args
        // may be absent.
        if (!type.isString())
            otherMisfit_ = true;
        else if (!cardActionType(type.toString()))
            enumMisfit_ = true;
        const QJsonValue args = action.value(u"args"_s);
        if (args.isUndefined())
            return;
        if (!args.isObject()) {
            otherMisfit_ = true;
            return;
        }
        const QJsonObject argObject = args.toObject();
        for (auto it = argObject.begin(); it != argObject.end(); ++it) {
            const QJsonValue arg = it.value();
            // An object argument has to be a reference and an array is refused. Strings, numbers,
            // booleans and null pass as literals.
            if (arg.isObject() ? !reference(arg) : arg.isArray())
                otherMisfit_ = true;
        }
    }

    void fieldValue(const CardField &field, const QJsonValue &value) {
        switch (field.kind) {
        case CardFieldKind::TextValue:
            textValue(value);
            break;
        case CardFieldKind::BoolValue:
            boolValue(value);
            break;
        case CardFieldKind::BoolLiteral:
            if (!value.isBool())
                otherMisfit_ = true;
            break;
        case CardFieldKind::Enum:
            choice(value, field.choices);
            break;
        case CardFieldKind::EnumOrRef:
            // An object that is no valid reference falls through to choice, which marks it as an
            // ordinary misfit because it is not a string.
            if (!reference(value))
                choice(value, field.choices);
            break;
        case CardFieldKind::Reference:
            if (!reference(value))
                otherMisfit_ = true;
            break;
        case CardFieldKind::Path:
            path(value);
            break;
        case CardFieldKind::Action:
            action(value);
            break;
        case CardFieldKind::Node:
            node(value);
            break;
        case CardFieldKind::Nodes:
            if (!value.isArray()) {
                otherMisfit_ = true;
                break;
            }
            for (const QJsonValue &child : value.toArray())
                node(child);
            break;
        case CardFieldKind::Gap: {
            // Gaps are a numeric enumeration: 6 gives UnsupportedEnum, while the string "8" gives
            // InvalidTemplate.
            const double gap = value.toDouble(-1);
            if (!value.isDouble())
                otherMisfit_ = true;
            else if (gap != 0 && gap != 4 && gap != 8 && gap != 12)
                enumMisfit_ = true;
            break;
        }
        case CardFieldKind::IntRange: {
            // Both bounds are inclusive. With min 1 and max 3, 3 passes while 2.5 and 4 fail, and
            // unlike a gap an out-of-range number is an ordinary misfit.
            const double number = value.toDouble(-1);
            if (!value.isDouble() || std::floor(number) != number || number < field.min || number > field.max)
                otherMisfit_ = true;
            break;
        }
        }
    }

    // The flags are set and never cleared, so one SchemaCheck gathers the misfits of shell and
    // root together.
    bool enumMisfit_ = false;
    bool otherMisfit_ = false;
};

} // namespace

// A text never has more code points than UTF-16 units, so the count is needed only when the units
// exceed the code point limit. Four emoji outside the basic plane are 8 units but 4 code points.
bool fitsCardTextLimit(const QString &text) {
    return text.size() <= kCardMaxTextUnits &&
           (text.size() <= kCardMaxTextCodePoints || codePointLength(text) <= kCardMaxTextCodePoints);
}

std::optional<CardFailure> checkCardTemplateStructure(const QJsonValue &root) {
    try {
        StructureCheck().node(root, 1);
    } catch (const CardFailureSignal &failure) {
        return failure.reason;
    }
    return std::nullopt;
}

std::optional<CardFailure> checkCardTemplate(const QJsonValue &cardTemplate, int catalog) {
    if (!cardTemplate.isObject())
        return CardFailure::InvalidTemplate;
    const QJsonObject object = cardTemplate.toObject();
    const QJsonValue minCatalog = object.value(u"minCatalog"_s);
    // Comes before the structural pass, so a template made for a later catalog reports that rather
    // than a component this one lacks. With catalog 3, a minCatalog of 4 stops here and 3 goes on.
    // A minCatalog that is no number passes this line and is caught as a misfit below.
    if (minCatalog.isDouble() && minCatalog.toDouble() > catalog)
        return CardFailure::UnsupportedCatalog;
    if (const auto structure = checkCardTemplateStructure(object.value(u"root"_s)))
        return structure;
    SchemaCheck schema;
    // Kept apart from the schema flags so that top-level misfits rank last: an empty key together
    // with an unknown enumeration value still gives UnsupportedEnum.
    bool misfit = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == u"key"_s)
            misfit |= !it.value().isString() || it.value().toString().isEmpty();
        else if (key == u"version"_s || key == u"minCatalog"_s || key == u"dataContract"_s)
            misfit |= !isPositiveInteger(it.value());
        else if (key == u"shell"_s)
            schema.shell(it.value());
        else if (key == u"root"_s)
            schema.node(it.value());
        else
            misfit = true;
    }
    // The root is not listed because its absence has already failed the structural pass; the shell
    // is optional.
    for (const QString &required : {u"key"_s, u"version"_s, u"minCatalog"_s, u"dataContract"_s})
        misfit |= !object.contains(required);
    if (const auto failure = schema.result())
        return failure;
    if (misfit)
        return CardFailure::InvalidTemplate;
    return std::nullopt;
}

} // namespace plix
