#pragma once

#include "core/errors/error.h"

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

// A header name that is not an HTTP token, or a value with a control
// character (CR and LF among them) that would end the header early and let
// the rest pose as further headers. The message names the header only.
class InvalidHeaderError : public Error {
public:
    explicit InvalidHeaderError(const QByteArray &name);
};

// Throws InvalidHeaderError for the first header that cannot be sent as it is.
void requireSendableHeaders(const HttpHeaders &headers);

} // namespace plix
