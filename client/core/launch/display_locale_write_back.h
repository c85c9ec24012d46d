#pragma once

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace plix {

class HttpClient;

inline constexpr qint64 kDisplayLocaleWriteTimeoutMs = 15'000;

// Tells the service the display language a user chose (PUT
// /api/me/display-locale {mode}). A single slot: a new choice replaces one not
// yet sent; one request at a time, sent only while its account is still the
// current one; failures are dropped (the next launch configuration carries the
// service's view).
class DisplayLocaleWriteBack {
public:
    // `http` must outlive this object and its requests.
    explicit DisplayLocaleWriteBack(HttpClient &http);
    ~DisplayLocaleWriteBack();
    DisplayLocaleWriteBack(const DisplayLocaleWriteBack &) = delete;
    DisplayLocaleWriteBack &operator=(const DisplayLocaleWriteBack &) = delete;

    // Drops the choice not yet sent; a request on the wire for another
    // account is dropped by its context check.
    void setCurrentAccount(const QString &accountId);
    void enqueue(const QString &accountId, const QString &mode);
    bool isSending() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace plix
