#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <utility>

namespace plix {

// Request headers in order. Names compare case-insensitively; setting a name
// again replaces its value, so later layers win.
class HttpHeaders {
public:
    using Entry = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    void set(const QByteArray &name, const QByteArray &value);
    // Every entry of `overrides` set over this one.
    void overlay(const HttpHeaders &overrides);
    bool contains(const QByteArray &name) const;
    QByteArray value(const QByteArray &name) const;
    const QList<Entry> &entries() const { return entries_; }

private:
    QList<Entry> entries_;
};

} // namespace plix
