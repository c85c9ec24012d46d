/*
 * Backs the field accessors with two views of one JSON object: the CBOR map finds a key, the JSON
 * object supplies the value. Neither view may change after construction, because a position in one
 * is used in the other.
 */
#include "core/schema/object_reader.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::schema {

Object::Object(const QJsonValue &value) {
    if (!value.isObject())
        failType(value, "object"_L1);
    object_ = value.toObject();
    map_ = QCborMap::fromJsonObject(object_);
}

// object_ is declared before map_, so it already holds the moved object when map_ is built from
// it.
Object::Object(QJsonObject object) : object_(std::move(object)), map_(QCborMap::fromJsonObject(object_)) {}

bool Object::has(Key key) const {
    return map_.contains(key.view());
}

QJsonObject Object::unknownFields() const {
    QJsonObject rest;
    for (auto it = object_.constBegin(); it != object_.constEnd(); ++it) {
        const QString name = it.key();
        const bool known = std::any_of(asked_.cbegin(), asked_.cend(),
                                       [&](QLatin1StringView asked) { return name == asked; });
        if (!known)
            rest.insert(name, it.value());
    }
    return rest;
}

QJsonValue Object::take(Key key) {
    // Recorded before the lookup, so an absent field counts as asked for; has() records nothing.
    asked_.append(key.view());
    const auto found = map_.constFind(key.view());
    if (found == map_.constEnd())
        return QJsonValue(QJsonValue::Undefined);
    // Both views keep the elements in one order.
    return (object_.constBegin() + (found - map_.constBegin())).value();
}

// Wraps the error in the field's name, so it carries a path like a failed read.
void Object::missing(Key key) {
    detail::rethrowInField(key.view(), ValidationError(QString(), u"missing"_s));
}

} // namespace plix::schema
