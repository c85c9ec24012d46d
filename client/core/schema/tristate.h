#pragma once

#include <optional>
#include <utility>

namespace plix::schema {

// A field that may be absent, present with null, or present with a value.
// Used where the wire gives the two empty forms different meanings (for
// example "null means unchanged" against "absent means not sent").
template<typename T>
class Tristate {
public:
    enum class State : unsigned char { Absent, Null, Value };

    Tristate() = default;
    Tristate(T value) : value_(std::move(value)), state_(State::Value) {}
    static Tristate null() {
        Tristate t;
        t.state_ = State::Null;
        return t;
    }

    State state() const noexcept { return state_; }
    bool isAbsent() const noexcept { return state_ == State::Absent; }
    bool isNull() const noexcept { return state_ == State::Null; }
    bool hasValue() const noexcept { return state_ == State::Value; }

    const T &value() const & { return *value_; }
    T &value() & { return *value_; }
    T &&value() && { return std::move(*value_); }
    T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    // Absent and null both become nullopt.
    const std::optional<T> &toOptional() const & noexcept { return value_; }
    std::optional<T> toOptional() && { return std::move(value_); }

    bool operator==(const Tristate &) const = default;

private:
    std::optional<T> value_;
    State state_ = State::Absent;
};

} // namespace plix::schema
