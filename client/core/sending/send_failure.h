#pragma once

#include "core/env/market.h"

#include <QtCore/QString>

#include <exception>

namespace plix {

// Locale keys of the send path's texts.
namespace send_texts {
inline const QString kFailed = QStringLiteral("sending.failed");
inline const QString kTryLater = QStringLiteral("sending.tryLater");
inline const QString kRiskBlocked = QStringLiteral("sending.riskBlocked");
inline const QString kConsentTryLater = QStringLiteral("sending.consentTryLater");
inline const QString kConsentOnPhone = QStringLiteral("sending.consentOnPhone");
inline const QString kTimedOut = QStringLiteral("sending.timedOut");
inline const QString kOffline = QStringLiteral("sending.offline");
inline const QString kUploadFailed = QStringLiteral("mediaSend.uploadFailed");
inline const QString kMediaGone = QStringLiteral("mediaSend.fileGone");
inline const QString kMediaTooLarge = QStringLiteral("attachments.imageTooLarge");
} // namespace send_texts

inline constexpr double kIslandUnsupportedCode = 43101;
inline constexpr double kIslandTextTooLongCode = 43102;
inline constexpr double kIslandBusyCode = 43103;
inline constexpr double kCrossRegionConsentCode = 44014;
inline const QString kRiskBlockedMessage = QStringLiteral("IM_MESSAGE_RISK_BLOCKED");

// What a failed send means for its items and what the user is told.
struct SendFailure {
    // The toast to show, empty when the failure handler shows nothing (the
    // caller may show its own).
    QString toastKey;
    // The text on the failed row.
    QString rowKey;
    // False only when the island refused the capability.
    bool retryable = true;
    // The failure may pass on its own: the items leave again without the
    // user (network, time-out, service errors, an answer that did not read).
    bool resendable = false;
    // The island list is refreshed (capabilities changed).
    bool refreshIslands = false;
    // The endpoint is registered again before the next send.
    bool endpointRejected = false;
    // Cross-region consent is needed: never resent automatically.
    bool consentRequired = false;
    // The service refused the message as it was (a 4xx of its own): a media
    // send's uploaded reference may be what it refused.
    bool referenceRefused = false;
};

SendFailure classifySendFailure(const std::exception_ptr &error, Market market);

// A short reason for the command line (no message text, no ids).
QString sendFailureReason(const std::exception_ptr &error);

} // namespace plix
