#pragma once

#include "core/privacy/private_mode.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

class Clock;
class HttpClient;

// Every call's total deadline, refresh and replay included.
inline constexpr qint64 kPrivacyRequestTimeoutMs = 15'000;

// Whom a call is made for: the signed-in user, and the scope test handed to
// the HTTP client so that an answer for an older account is dropped.
struct PrivacyCallScope {
    QString userNo;
    std::function<bool()> isCurrent;
    bool shareLatest = false; // a read any current answer will do for
};

enum class SocialContentKind { Post, Comment };

struct SocialContentItem {
    qint64 id = 0;
    SocialContentKind kind = SocialContentKind::Post;
    std::optional<QString> title;
    QString content;
    QStringList images;
    QString status;
    QString createdAt;
};

struct SocialContentPage {
    QList<SocialContentItem> items;
    std::optional<QString> nextCursor;
};

SocialContentPage readSocialContentPage(const QJsonValue &value);

// The private-mode endpoints. Each call fails with PrivacyTimeoutError after
// kPrivacyRequestTimeoutMs; settings for another account than scope.userNo
// fail with PrivacyAccountMismatchError.
class PrivateModeApi {
public:
    virtual ~PrivateModeApi() = default;

    virtual QCoro::Task<PrivateModeSettings> read(PrivacyCallScope scope) = 0;
    // Never replayed after a token refresh: a replay could apply the change on
    // top of a version the user never saw.
    virtual QCoro::Task<PrivateModeSettings> update(PrivateModePatch patch, qint64 expectedVersion,
                                                    PrivacyCallScope scope) = 0;
    virtual QCoro::Task<IslandPrivacy> island(QString spaceNo, PrivacyCallScope scope) = 0;
    virtual QCoro::Task<SocialContentPage> ownContent(SocialContentKind kind, std::optional<QString> cursor,
                                                      PrivacyCallScope scope) = 0;
    virtual QCoro::Task<> deleteContent(SocialContentKind kind, qint64 id, PrivacyCallScope scope) = 0;
};

// `http` and `clock` must outlive the API and its calls.
std::unique_ptr<PrivateModeApi> createPrivateModeApi(HttpClient &http, Clock &clock);

} // namespace plix
