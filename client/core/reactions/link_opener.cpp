/*
 * Takes message text through normalization, the trusted-host test and, for other hosts, a
 * remembered or fresh answer from the service's check, and launches the URL only if none of these
 * stops it. Cancellation leaves as an exception, while every other result is a LinkOpenOutcome.
 */
#include "core/reactions/link_opener.h"

#include "core/async/timeout.h"
#include "core/logging/categories.h"
#include "core/reactions/message_links.h"
#include "core/reactions/url_launcher.h"

namespace plix {

LinkOpener::LinkOpener(LinkOpenerDeps deps) : deps_(std::move(deps)) {}

QCoro::Task<LinkOpenOutcome> LinkOpener::open(QString text, QString messageId, AbortSignal signal) {
    const auto url = normalizeMessageLink(text);
    if (!url)
        co_return LinkOpenOutcome::Invalid;
    const QString key = url->toString(QUrl::FullyEncoded);
    if (!isTrustedLinkHost(*url, deps_.trustedSuffixes)) {
        const auto answers = answers_;
        auto known = answers->constFind(key);
        bool allowed = false;
        if (known != answers->cend()) {
            allowed = *known;
        } else {
            ImLinkCheck check{.url = key, .messageId = messageId.isEmpty() ? std::nullopt : std::optional(messageId)};
            try {
                auto checking = withTimeout(
                    *deps_.clock, kLinkCheckTimeoutMs,
                    [check = deps_.check, request = std::move(check)](AbortSignal work) { return check(request, work); },
                    signal);
                allowed = co_await std::move(checking);
            } catch (const AbortError &) {
                throw;
            } catch (const std::exception &) {
                // If the caller aborted while the check failed for another reason, the abort wins
                // over CheckFailed.
                signal.throwIfAborted();
                qCInfo(lcCore) << "link check failed:" << describeError(std::current_exception()).name;
                co_return LinkOpenOutcome::CheckFailed;
            }
            signal.throwIfAborted();
            // Yes and no are both kept; the failure paths have left by now, so a failed check is
            // asked again next time.
            answers->insert(key, allowed);
        }
        if (!allowed)
            co_return LinkOpenOutcome::Refused;
    }
    co_return deps_.launcher && deps_.launcher->openUrl(*url) ? LinkOpenOutcome::Opened : LinkOpenOutcome::NotOpened;
}

} // namespace plix
