/*
 * Keeps one entry per header name, whatever its case, by letting the constructor and overlay write
 * through set. Reads scan the list in order.
 */
#include "core/http/http_headers.h"

namespace plix {

namespace {

bool sameName(const QByteArray &a, const QByteArray &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) {
    for (const auto &[name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value) {
    for (auto &entry : entries_) {
        if (sameName(entry.first, name)) {
            // The entry keeps its place but takes the new spelling of the name.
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
    // An empty result also stands for a header set to nothing; contains tells the two apart.
    return {};
}

} // namespace plix
