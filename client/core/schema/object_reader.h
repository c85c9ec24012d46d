#pragma once

#include "core/schema/key.h"
#include "core/schema/path.h"
#include "core/schema/readers.h"
#include "core/schema/tristate.h"

#include <QtCore/QCborMap>
#include <QtCore/QJsonObject>
#include <QtCore/QVarLengthArray>

#include <optional>

namespace plix::schema {

// Reads the fields of one JSON object. Each accessor states how the field may
// be missing, and a failure names the field in its path:
//
//   Person readPerson(const QJsonValue &value) {
//       schema::Object o(value);
//       return {.personNo = o.required("personNo", schema::id),
//               .avatarId = o.optional("avatarId", schema::string), ...};
//   }
//
//   form       absent      null        invalid
//   required   fails       read        fails
//   optional   nullopt     fails       fails
//   nullable   fails       nullopt     fails
//   nullish    Absent      Null        fails
//   lenient    nullopt     nullopt     nullopt (the record still reads)
//
// ("null: read" means the reader decides; scalar readers refuse null.)
class Object {
public:
    // Throws ValidationError unless `value` is an object.
    explicit Object(const QJsonValue &value);
    explicit Object(QJsonObject object);

    template<typename Read>
    ReadResult<Read> required(Key key, Read &&read) {
        const QJsonValue value = take(key);
        if (value.isUndefined())
            missing(key);
        return readField(key, value, read);
    }

    template<typename Read>
    std::optional<ReadResult<Read>> optional(Key key, Read &&read) {
        const QJsonValue value = take(key);
        if (value.isUndefined())
            return std::nullopt;
        return readField(key, value, read);
    }

    template<typename Read>
    std::optional<ReadResult<Read>> nullable(Key key, Read &&read) {
        const QJsonValue value = take(key);
        if (value.isUndefined())
            missing(key);
        if (value.isNull())
            return std::nullopt;
        return readField(key, value, read);
    }

    template<typename Read>
    Tristate<ReadResult<Read>> nullish(Key key, Read &&read) {
        const QJsonValue value = take(key);
        if (value.isUndefined())
            return {};
        if (value.isNull())
            return Tristate<ReadResult<Read>>::null();
        return readField(key, value, read);
    }

    // An invalid value is dropped instead of failing the record.
    template<typename Read>
    std::optional<ReadResult<Read>> lenient(Key key, Read &&read) {
        const QJsonValue value = take(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        try {
            return std::invoke(read, value);
        } catch (const ValidationError &) {
            return std::nullopt;
        }
    }

    // True when the field is present, even with null.
    bool has(Key key) const;

    // The fields no accessor has asked for, for schemas that carry unknown
    // fields along.
    QJsonObject unknownFields() const;

    const QJsonObject &json() const noexcept { return object_; }

private:
    QJsonValue take(Key key);
    [[noreturn]] static void missing(Key key);

    template<typename Read>
    static ReadResult<Read> readField(Key key, const QJsonValue &value, Read &read) {
        try {
            return std::invoke(read, value);
        } catch (const ValidationError &error) {
            detail::rethrowInField(key.view(), error);
        }
    }

    QJsonObject object_;
    // The same elements seen as CBOR, for lookups: a QCborMap finds a key by
    // comparing for equality, where a QJsonObject runs a binary search that
    // decodes keys for ordering on every step, the costliest part of reading
    // a record.
    QCborMap map_;
    // Names asked for, kept for unknownFields(); records of the service have
    // fewer fields than this, so no allocation.
    QVarLengthArray<QLatin1StringView, 32> asked_;
};

} // namespace plix::schema
