/*
 * Keeps request headers as an ordered list with one entry per name, and checks that they can be
 * sent. The constructor and overlay() both go through set(), so a later entry wins whatever its
 * case. Storing checks nothing: requireSendableHeaders() is a separate pass that throws at the
 * first bad entry.
 */
#include "core/http/http_headers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

bool sameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isTokenChar(char c) {
    static constexpr QByteArrayView kSeparators = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kSeparators.contains(c);
}

bool isSendableValue(const QByteArray &value) {
    for (const char c : value) {
        // Without the unsigned cast, a byte such as 0xC3 could be negative where char is signed
        // and be refused as a control character.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) {
    for (const auto &[name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value) {
    for (auto &entry : entries_) {
        if (sameName(entry.first, name)) {
            // The entry keeps its place but takes the new spelling: setting "accept" over "Accept"
            // leaves one entry, "accept".
            entry = {name, value};
            return;
        }
    }
    entries_.append({name, value});
}

void HttpHeaders::overlay(const HttpHeaders &overrides) {
    for (const auto &[name, value] : overrides.entries_)
        set(name, value);
}

bool HttpHeaders::contains(const QByteArray &name) const {
    for (const auto &entry : entries_) {
        if (sameName(entry.first, name))
            return true;
    }
    return false;
}

QByteArray HttpHeaders::value(const QByteArray &name) const {
    for (const auto &entry : entries_) {
        if (sameName(entry.first, name))
            return entry.second;
    }
    // An absent header reads like one stored empty; contains() tells them apart.
    return {};
}

InvalidHeaderError::InvalidHeaderError(const QByteArray &name)
    : Error(u"InvalidHeaderError"_s, u"The header %1 cannot be sent as it is"_s.arg(QString::fromLatin1(name.left(64)))) {}

void requireSendableHeaders(const HttpHeaders &headers) {
    for (const auto &[name, value] : headers.entries()) {
        // A refused name may itself hold control characters, so the error carries a placeholder
        // instead.
        if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isTokenChar))
            throw InvalidHeaderError(QByteArray("(unnamed)"));
        if (!isSendableValue(value))
            throw InvalidHeaderError(name);
    }
}

} // namespace plix
