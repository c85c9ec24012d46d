/*
 * Learns collaboration groups from JSON answers and names the one group a request refers to.
 * observe() walks a payload and fills two maps: group number to generations, and identifier to
 * group number. header() gathers possible identifiers from a request, looks them up in the second
 * map and formats the entry of the first. Both maps belong to one scope and are cleared together
 * when observe() sees another, so an answer must be observed before a write can profit from it.
 */
#include "core/http/group_request_context.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// The root counts as depth 0, so values at depths 0 to 7 are visited.
constexpr int kMaxDepth = 7;
// Shared by one whole walk, not per branch. Scalars inside arrays use it up too, since every array
// element is visited.
constexpr int kVisitBudget = 10'000;

// Payloads, extension data, plans and themes never describe a group and can be large.
bool isExcludedKey(const QString &key) {
    static const QSet<QString> excluded{u"payload"_s, u"displayPayload"_s, u"ext"_s, u"plan"_s, u"theme"_s};
    return excluded.contains(key);
}

// A JSON value that is neither absent nor null, so the next fallback applies.
QJsonValue firstPresent(std::initializer_list<QJsonValue> values) {
    for (const QJsonValue &value : values) {
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// Up to here a double holds each whole number exactly, so comparing generations is exact.
constexpr double kMaxGeneration = 9007199254740991.0; // 2^53 - 1

// The header joins the three with ':', so a group number is 1 to 64 visible
// ASCII characters other than ':' and a generation a positive whole number.
// Anything else from the service is not recorded (a CR or LF in it would
// reach the request line).
bool isGroupNumber(const QJsonValue &value) {
    if (!value.isString())
        return false;
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > 64)
        return false;
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f && c != u':'; });
}

bool isGeneration(const QJsonValue &value) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // 1.5 fails the trunc test, and 0 fails the lower bound.
    return number >= 1 && number <= kMaxGeneration && std::trunc(number) == number;
}

int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// decodeURIComponent: nothing when an escape is broken or not UTF-8.
std::optional<QString> decodeComponent(const QString &piece) {
    if (!piece.contains(u'%'))
        return piece;
    QByteArray bytes;
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (piece[i] != u'%')
            continue;
        // An escape needs two more characters: in "a%4" the sign is at 1 and 1 + 2 reaches the
        // size 3, so the text is rejected.
        if (i + 2 >= piece.size())
            return std::nullopt;
        const int high = hexDigit(piece[i + 1]);
        const int low = hexDigit(piece[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Escapes are gathered as raw bytes and decoded together at the end, because one character
        // may span several, as in "%C3%A9". For "a%20b" this adds "a", then the byte 0x20, and the
        // next plain run starts at "b".
        bytes += QStringView(piece).mid(plainStart, i - plainStart).toUtf8();
        bytes += char(high * 16 + low);
        i += 2;
        plainStart = i + 1;
    }
    bytes += QStringView(piece).mid(plainStart).toUtf8();
    // Stateless makes a sequence cut off at the end an error instead of input awaiting more.
    // Decoding happens on conversion to QString, so that must come before hasError().
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

const QStringList &identifierKeys() {
    static const QStringList keys{u"groupNo"_s, u"spaceNo"_s, u"conversationId"_s, u"targetConversationId"_s,
                                  u"messageId"_s};
    return keys;
}

// Used for body and query alike through `lookup`. Values that are not strings are skipped, and a
// missing or non-array "messages" gives an empty loop.
void collectIdentifiers(const std::function<QJsonValue(const QString &)> &lookup, QStringList &out) {
    for (const QString &key : identifierKeys()) {
        if (const QJsonValue value = lookup(key); value.isString())
            out << value.toString();
    }
    const QJsonValue messages = lookup(u"messages"_s);
    for (const QJsonValue &message : messages.toArray()) {
        if (const QJsonValue id = message.toObject().value(u"conversationId"_s); id.isString())
            out << id.toString();
    }
}

} // namespace

// One depth-first pass over a payload, writing straight into the context's maps. It keeps a
// reference to the user number, so it must not outlive the observe() call.
class GroupRequestContext::Walk {
public:
    Walk(GroupRequestContext &context, const QString &userNo) : context_(context), userNo_(userNo) {}

    void visit(const QJsonValue &value, int depth, const QString &inheritedConversationId) {
        if (depth > kMaxDepth || budget_ <= 0)
            return;
        --budget_;
        if (value.isArray()) {
            for (const QJsonValue &element : value.toArray())
                visit(element, depth + 1, inheritedConversationId);
            return;
        }
        if (!value.isObject())
            return;
        const QJsonObject object = value.toObject();
        // Runs before the message step and the children, so that ids at this level and below can
        // find a group first described here.
        recordGroup(object);
        const QJsonValue ownConversationId = object.value(u"conversationId"_s);
        // Messages often sit below the object naming their conversation, so the nearest enclosing
        // id is handed down. An object's own id replaces it for its whole subtree.
        const QString conversationId =
            ownConversationId.isString() ? ownConversationId.toString() : inheritedConversationId;
        if (const QJsonValue messageId = object.value(u"messageId"_s); !conversationId.isEmpty() && messageId.isString()) {
            // A message is linked only if its conversation already belongs to a known group;
            // otherwise its id is passed over.
            if (const auto group = context_.groupByIdentifier_.constFind(conversationId);
                group != context_.groupByIdentifier_.cend())
                context_.groupByIdentifier_.insert(messageId.toString(), *group);
        }
        for (auto it = object.begin(); it != object.end(); ++it) {
            if ((it->isObject() || it->isArray()) && !isExcludedKey(it.key()))
                visit(*it, depth + 1, conversationId);
        }
    }

private:
    void recordGroup(const QJsonObject &object) {
        const QJsonValue collaborationGroup = object.value(u"collaborationGroup"_s);
        const QJsonObject group = collaborationGroup.toObject();
        QJsonObject member;
        bool isMember = false;
        for (const QJsonValue &entry : object.value(u"members"_s).toArray()) {
            // Both type and text must match, so a numeric userNo never equals the string held
            // here.
            if (entry.toObject().value(u"userNo"_s) == QJsonValue(userNo_)) {
                member = entry.toObject();
                isMember = true;
                break;
            }
        }
        QJsonValue groupNo;
        // A collaborationGroup object decides alone: if it has no groupNo there is no fallback.
        // Without that object, the plain groupNo counts only when the user is listed among the
        // members.
        if (collaborationGroup.isObject())
            groupNo = group.value(u"groupNo"_s);
        else if (isMember)
            groupNo = object.value(u"groupNo"_s);
        const QJsonValue membership = firstPresent({group.value(u"membershipGeneration"_s), member.value(u"generation"_s)});
        // A missing runtime generation counts as 1. If the group is already known with runtime 3,
        // such an observation is then dropped below as older.
        const QJsonValue runtime =
            firstPresent({group.value(u"runtimeGeneration"_s), object.value(u"runtimeGeneration"_s), 1});
        if (!isGroupNumber(groupNo) || !isGeneration(membership) || !isGeneration(runtime))
            return;

        const QString number = groupNo.toString();
        auto &groups = context_.groups_;
        // Equal generations pass, so a repeated observation can still add new identifiers. With 5
        // and 2 known, 6 and 1 is dropped although its membership is newer.
        if (const auto known = groups.constFind(number); known != groups.cend()) {
            // An older observation in either generation must not win.
            if (membership.toDouble() < known->membership || runtime.toDouble() < known->runtime)
                return;
        }
        groups.insert(number, {number, membership.toDouble(), runtime.toDouble()});
        // The group number is its own identifier too, so a request naming it directly is found
        // through the same map.
        const QJsonValue identifiers[] = {groupNo, object.value(u"spaceNo"_s), object.value(u"conversationId"_s),
                                          object.value(u"group"_s).toObject().value(u"conversationId"_s),
                                          object.value(u"directAi"_s).toObject().value(u"conversationId"_s)};
        for (const QJsonValue &identifier : identifiers) {
            if (identifier.isString())
                context_.groupByIdentifier_.insert(identifier.toString(), number);
        }
    }

    GroupRequestContext &context_;
    const QString &userNo_;
    int budget_ = kVisitBudget;
};

void GroupRequestContext::observe(const QString &scope, const QJsonValue &resource, const QString &userNo) {
    // Clearing must come before the walk, or generations of the former scope would compete with
    // the new ones.
    if (scope != scope_) {
        scope_ = scope;
        groups_.clear();
        groupByIdentifier_.clear();
    }
    Walk(*this, userNo).visit(resource, 0, QString());
}

std::optional<QString> GroupRequestContext::header(const QString &scope, const QString &path, const QJsonValue &body,
                                                   const QueryParams &query) const {
    if (scope != scope_)
        return std::nullopt;
    static const QRegularExpression separators(u"[/?#]"_s);
    // Every piece of the path is a candidate, as its layout is not known here: "/api/spaces/s1"
    // gives "", "api", "spaces" and "s1". Pieces matching no identifier drop out in the lookup,
    // and one that cannot be decoded is tried as it stands.
    QStringList candidates;
    for (const QString &piece : path.split(separators))
        candidates << decodeComponent(piece).value_or(piece);
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        collectIdentifiers([&](const QString &key) { return object.value(key); }, candidates);
    }
    collectIdentifiers([&](const QString &key) { return query.value(key); }, candidates);

    // A set, so that a conversation and a message of the same group count once. Two different
    // groups make the target ambiguous, and no header is sent.
    QSet<QString> found;
    for (const QString &candidate : std::as_const(candidates)) {
        if (const auto group = groupByIdentifier_.constFind(candidate); group != groupByIdentifier_.cend())
            found.insert(*group);
    }
    if (found.size() != 1)
        return std::nullopt;
    // The entry exists: identifiers are added only for recorded groups, and both maps are cleared
    // together.
    const Group &group = groups_.value(*found.cbegin());
    return group.groupNo + u':' + queryValueText(group.membership) + u':' + queryValueText(group.runtime);
}

std::unique_ptr<GroupRequestContext> createGroupRequestContext() {
    return std::make_unique<GroupRequestContext>();
}

} // namespace plix
