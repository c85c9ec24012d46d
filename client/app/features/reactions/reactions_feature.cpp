/*
 * Brings together message reactions, links in messages and stickers for the screens.
 * followAccount() moves the per-account stores to the signed-in user and loads the catalogs, whose
 * change signals are passed on to the screens. User actions start coroutines that report failures
 * as toasts. Those coroutines hold the signal of lifetime_ and test it after a wait, before
 * touching members, because the feature may have ended meanwhile.
 */
#include "app/features/reactions/reactions_feature.h"

#include "app/features/inbox/inbox_feature.h"
#include "app/features/launch/launch_feature.h"
#include "app/features/session/auth_store.h"
#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_services.h"
#include "app/root/window_activity.h"
#include "core/env/environment_state.h"
#include "core/im/im_api.h"
#include "core/launch/launch_store.h"
#include "core/logging/categories.h"
#include "core/reactions/message_links.h"
#include "core/reactions/reaction_pills.h"
#include "core/reactions/recent_reactions.h"
#include "core/reactions/sticker_sender.h"

using namespace Qt::StringLiterals;

namespace plix::app {
namespace {

// Being local to this file, the enum travels to runStickerChange() as an int and is cast back
// there.
enum StickerChange { Delete, MoveToFront, Clone, AddFiles };

QStringList idsOf(const QList<ImReactionOption> &options) {
    QStringList out;
    for (const auto &option : options)
        out << option.id;
    return out;
}

// The kind of error is looked at first: Full and NoCodec have the same text whatever the change
// was. Failed falls through to the second switch, so it gives deleteFailed for Delete but
// addFailed for Clone.
QString failureKey(const CustomStickerError &error, StickerChange change) {
    switch (error.kind()) {
    case CustomStickerError::Kind::Full:
        return u"reactions.sticker.full"_s;
    case CustomStickerError::Kind::NoCodec:
        return u"reactions.sticker.addFailed"_s;
    case CustomStickerError::Kind::Failed:
        break;
    }
    switch (change) {
    case Delete:
        return u"reactions.sticker.deleteFailed"_s;
    case MoveToFront:
        return u"reactions.sticker.moveFailed"_s;
    case Clone:
    case AddFiles:
        break;
    }
    return u"reactions.sticker.addFailed"_s;
}

} // namespace

// The callbacks keep a pointer to the inbox's API, so the inbox must outlive this feature.
// Recording a used reaction passes along the ids in the catalog at that moment, not those known at
// construction.
ReactionsFeature::ReactionsFeature(AppServices &services, AuthStore &auth, InboxFeature &inbox, LaunchFeature &launch,
                                   UrlLauncher *launcher, const QString &profileDir)
    : services_(services), auth_(auth), launch_(launch),
      catalog_({.storage = &services.storage,
                .clock = &services.clock,
                .environment = [] { return getCurrentEnvironment(); },
                .fetch = [api = &inbox.im()](AbortSignal signal) { return api->messageActions.listReactionTypes(signal); }}),
      recent_(services.storage, services.clock),
      changer_(
          [api = &inbox.im()](QString messageId, QString type, bool add, AbortSignal signal) {
              return api->messageActions.changeMessageReaction(messageId, type, add, signal);
          },
          [this](const QString &type) { recent_.record(type, idsOf(catalog_.directory().types)); }),
      links_({.clock = &services.clock,
              .check = [api = &inbox.im()](ImLinkCheck check,
                                           AbortSignal signal) { return api->messageActions.checkLink(check, signal); },
              .launcher = launcher,
              .trustedSuffixes = trustedLinkHostSuffixes(services.market)}),
      defaultStickers_(inbox.im().memes, services.storage), customStickers_(inbox.im().memes, services.storage),
      stickerFiles_(stickerTransport_, profileDir + u"/stickers"_s) {
    connect(&catalog_, &ReactionCatalogStore::changed, this, &ReactionsFeature::reactionsChanged);
    connect(&recent_, &RecentReactionsStore::changed, this, &ReactionsFeature::reactionsChanged);
    // The first signal shows the stickers by their remote address; prefetchStickers() signals
    // again once local copies have been written.
    connect(&defaultStickers_, &DefaultStickerCatalog::changed, this, [this] {
        Q_EMIT stickersChanged();
        prefetchStickers();
    });
    connect(&customStickers_, &CustomStickerStore::changed, this, &ReactionsFeature::stickersChanged);
    connect(&auth_, &AuthStore::changed, this, &ReactionsFeature::followAccount);
    connect(&launch.launch(), &LaunchStore::changed, this, &ReactionsFeature::linkSettingsChanged);
    // Coming back to the foreground is another chance to fetch the catalog.
    connect(&services.activity, &AppActivity::activeChanged, this, [this](bool active) {
        if (active)
            ensureCatalog();
    });
    // Another account's answers about links are not this one's.
    unregisterCleanup_ = auth.registerAccountCleanup([this](const QString &) { links_.forgetAnswers(); });
}

ReactionsFeature::~ReactionsFeature() {
    // The registered callback captures this feature and must not be called once it is destroyed.
    if (unregisterCleanup_)
        unregisterCleanup_();
}

void ReactionsFeature::mount() {
    // Picks up a user who signed in before mounting; later changes arrive through the auth signal.
    followAccount();
}

void ReactionsFeature::followAccount() {
    const QString userNo = auth_.status() == AuthStore::Status::Authed ? auth_.userNo() : QString();
    // The auth store also signals when the user is unchanged, and that must not reload everything.
    if (userNo == accountUserNo_)
        return;
    accountUserNo_ = userNo;
    // Both scopes move before any loading, so the refresh below runs for the new account. Signing
    // out sets an empty user and stops after this step.
    recent_.setScope(getCurrentEnvironment(), userNo);
    customStickers_.setScope(getCurrentEnvironment(), userNo);
    if (userNo.isEmpty())
        return;
    ensureCatalog();
    defaultStickers_.load();
    customStickers_.refresh();
}

QVariantList ReactionsFeature::pills(const QList<ImReaction> &reactions, const QString &ownParticipantId) const {
    QVariantList out;
    for (const ReactionPill &pill : reactionPills(reactions, ownParticipantId, catalog_.directory())) {
        out.append(QVariantMap{{u"type"_s, pill.type},
                               {u"emoji"_s, pill.emoji},
                               {u"assetUrl"_s, pill.assetUrl},
                               {u"count"_s, pill.count},
                               {u"mine"_s, pill.mine}});
    }
    return out;
}

QVariantList ReactionsFeature::describe(const QStringList &types) const {
    const ReactionDirectory directory = catalog_.directory();
    QVariantList out;
    for (const QString &type : types) {
        const ImReactionOption *option = findReactionType(directory, type);
        // A type the catalog does not know is left out, so the result can be shorter than the
        // input.
        if (!option)
            continue;
        out.append(QVariantMap{{u"type"_s, option->id},
                               {u"emoji"_s, option->emoji.value_or(QString())},
                               {u"assetUrl"_s, option->renderType == u"image" ? option->assetUrl.value_or(QString())
                                                                               : QString()},
                               {u"label"_s, option->labelUs.value_or(option->label)}});
    }
    return out;
}

QVariantList ReactionsFeature::quickReactions() const {
    const ReactionDirectory directory = catalog_.directory();
    // The recent types are ranked against the catalog's ids, the quick choice is made from that
    // ranking and the catalog, and describe() turns the ids into rows.
    return describe(quickReactionTypes(recent_.ranked(idsOf(directory.types)), directory.types));
}

QVariantList ReactionsFeature::allReactions() const {
    return describe(idsOf(catalog_.directory().types));
}

void ReactionsFeature::ensureCatalog() {
    if (auth_.status() == AuthStore::Status::Authed)
        catalog_.ensure();
}

void ReactionsFeature::react(const QString &messageId, const QString &type) {
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped. Its arguments are taken by value because the caller's strings may be gone by the
    // time it resumes.
    runReact(messageId, type);
}

QCoro::Task<> ReactionsFeature::runReact(QString messageId, QString type) {
    const AbortSignal signal = lifetime_.signal();
    try {
        auto changing = changer_.change(messageId, type, signal);
        co_await std::move(changing);
    } catch (const ReactionChangeError &error) {
        // Comes before services_ is used, which is a member of a feature that may have ended.
        if (signal.aborted())
            co_return;
        // The consent page lives in the phone app.
        const QString key = !error.consentRequired()                 ? u"reactions.updateFailed"_s
                            : services_.market == Market::Overseas ? u"reactions.consentUnavailable"_s
                                                                   : u"reactions.consentOnPhone"_s;
        services_.toasts.show(services_.locale.text(key), u"error"_s);
    } catch (const std::exception &) {
        // ended with the feature
    }
}

void ReactionsFeature::openLink(const QString &url, const QString &messageId) {
    runLink(url, messageId);
}

// Returns true to go on. The question is skipped for the overseas market and for hosts that the
// launch settings list.
QCoro::Task<bool> ReactionsFeature::confirmLeaving(QUrl url) {
    // The overseas build opens checked links without a notice.
    if (services_.market == Market::Overseas ||
        skipsLinkNotice(url, readMessageLinkSettings(launch_.launch().snapshot().settings()).noticeSkipHosts))
        co_return true;
    const LocaleStore &locale = services_.locale;
    auto asking = services_.alerts.ask({.title = locale.text(u"reactions.link.noticeTitle"_s),
                                        .message = url.host(),
                                        .buttons = {locale.text(u"reactions.link.cancel"_s),
                                                    locale.text(u"reactions.link.continue"_s)}});
    // Buttons count from 0, so 1 is "continue"; any other answer means staying.
    co_return co_await std::move(asking) == 1;
}

QCoro::Task<LinkOpenOutcome> ReactionsFeature::openLinkNow(QString url, QString messageId) {
    const AbortSignal signal = lifetime_.signal();
    const auto normalized = normalizeMessageLink(url);
    // An address that cannot be normalized gets no notice and goes straight to links_.open(), as a
    // trusted host does. The suffixes are the ones links_ was built with.
    if (normalized && !isTrustedLinkHost(*normalized, trustedLinkHostSuffixes(services_.market))) {
        auto confirming = confirmLeaving(*normalized);
        const bool go = co_await std::move(confirming);
        // The feature may have ended while the question was open. The exception ends in runLink(),
        // which then leaves without a toast.
        signal.throwIfAborted();
        if (!go)
            co_return LinkOpenOutcome::NotOpened;
    }
    // Receives the address as it came, not the normalized form used for the notice.
    auto opening = links_.open(url, messageId, signal);
    co_return co_await std::move(opening);
}

QCoro::Task<> ReactionsFeature::runLink(QString url, QString messageId) {
    const AbortSignal signal = lifetime_.signal();
    LinkOpenOutcome outcome = LinkOpenOutcome::NotOpened;
    try {
        auto opening = openLinkNow(url, messageId);
        outcome = co_await std::move(opening);
    } catch (const std::exception &) {
        co_return; // ended with the feature
    }
    if (signal.aborted())
        co_return;
    switch (outcome) {
    case LinkOpenOutcome::Invalid:
    // Both mean that this link will not open, so they share a text; a failed check is reported as
    // a network problem instead.
    case LinkOpenOutcome::Refused:
        services_.toasts.show(services_.locale.text(u"reactions.link.cantOpen"_s), u"error"_s);
        break;
    case LinkOpenOutcome::CheckFailed:
        services_.toasts.show(services_.locale.text(u"reactions.link.networkUnavailable"_s), u"error"_s);
        break;
    case LinkOpenOutcome::Opened:
    // Silent, because the user has either seen the link open or declined the notice.
    case LinkOpenOutcome::NotOpened:
        break;
    }
    // Sent for the silent outcomes too, but not after an exception or once the feature has ended.
    Q_EMIT linkHandled(int(outcome));
}

QCoro::Task<> ReactionsFeature::prefetchStickers() {
    const AbortSignal signal = lifetime_.signal();
    try {
        auto fetching = stickerFiles_.prefetch(stickerPrefetchTargets(defaultStickers_.groups()), signal);
        const int written = co_await std::move(fetching);
        // Tells the screens to ask for the addresses again, so shown() can now give them local
        // files. With nothing written there is nothing new to show.
        if (written > 0 && !signal.aborted())
            Q_EMIT stickersChanged();
    } catch (const std::exception &) {
        // ended with the feature
    }
}

// A sticker from the profile's copy when there is one.
QString ReactionsFeature::shown(const QString &url) const {
    // An empty result means no local copy, and the remote address is used as it is.
    const QUrl local = stickerFiles_.cached(QUrl(url));
    return local.isEmpty() ? url : local.toString();
}

bool ReactionsFeature::linksEnabled() const {
    return readMessageLinkSettings(launch_.launch().snapshot().settings()).linkEnabled;
}

bool ReactionsFeature::linkPreviewsEnabled() const {
    return readMessageLinkSettings(launch_.launch().snapshot().settings()).previewEnabled;
}

QVariantList ReactionsFeature::stickerTabs() const {
    QVariantList out;
    for (const auto &group : defaultStickers_.groups())
        out.append(QVariantMap{{u"name"_s, group.name}, {u"iconUrl"_s, shown(group.iconUrl)}, {u"custom"_s, false}});
    // The custom tab always comes last, so its index equals the number of groups: with three
    // groups, tabs 0 to 2 are theirs and 3 is custom. stickers() and sendSticker() rely on this
    // order.
    out.append(QVariantMap{{u"name"_s, services_.locale.text(u"reactions.sticker.custom"_s)},
                           {u"iconUrl"_s, QString()},
                           {u"custom"_s, true}});
    return out;
}

QVariantList ReactionsFeature::stickers(int tab) const {
    const auto &groups = defaultStickers_.groups();
    const bool custom = tab == groups.size();
    // A negative tab or one beyond the custom tab gives an empty list, which can happen when the
    // groups change under an open picker.
    if (!custom && (tab < 0 || tab >= groups.size()))
        return {};
    QVariantList out;
    for (const auto &item : custom ? customStickers_.items() : groups.at(tab).memes)
        out.append(QVariantMap{{u"id"_s, item.id}, {u"url"_s, shown(item.url)}, {u"custom"_s, custom}});
    return out;
}

void ReactionsFeature::sendSticker(const QString &conversationId, int tab, const QString &memeId) {
    // Without a sender the request is dropped silently.
    if (!sender_)
        return;
    const auto &groups = defaultStickers_.groups();
    // Here an index out of range means the custom stickers, whereas stickers() returns nothing for
    // it. An id missing from the chosen list sends nothing.
    const QList<MemeCatalogItem> &items =
        tab == groups.size() ? customStickers_.items() : (tab >= 0 && tab < groups.size() ? groups.at(tab).memes
                                                                                        : customStickers_.items());
    for (const auto &item : items) {
        if (item.id == memeId) {
            sender_->sendSticker(conversationId, item);
            return;
        }
    }
}

void ReactionsFeature::deleteSticker(const QString &memeId) {
    runStickerChange(Delete, memeId, {});
}

void ReactionsFeature::moveStickerToFront(const QString &memeId) {
    runStickerChange(MoveToFront, memeId, {});
}

void ReactionsFeature::cloneSticker(const QString &memeId) {
    runStickerChange(Clone, memeId, {});
}

void ReactionsFeature::addStickerFiles(const QList<QUrl> &files) {
    runStickerChange(AddFiles, {}, files);
}

// The four sticker actions share this path so that errors, the end of the feature and toasts are
// handled in one place. A given kind reads either memeId or files, and the other is left empty.
QCoro::Task<> ReactionsFeature::runStickerChange(int kind, QString memeId, QList<QUrl> files) {
    const AbortSignal signal = lifetime_.signal();
    const auto change = StickerChange(kind);
    try {
        switch (change) {
        case Delete: {
            auto removing = customStickers_.remove(memeId);
            co_await std::move(removing);
            break;
        }
        case MoveToFront: {
            auto moving = customStickers_.moveToFront(memeId);
            co_await std::move(moving);
            break;
        }
        case Clone: {
            bool ok = false;
            const qint64 source = memeId.toLongLong(&ok);
            // Cloning needs a positive whole number: "abc", "0" and "-5" are refused before the
            // store is called. The exception lands in the handler below, which shows addFailed.
            if (!ok || source <= 0)
                throw CustomStickerError(CustomStickerError::Kind::Failed);
            auto cloning = customStickers_.clone(source);
            co_await std::move(cloning);
            break;
        }
        case AddFiles: {
            auto adding = customStickers_.addFromFiles(files);
            co_await std::move(adding);
            break;
        }
        }
    } catch (const CustomStickerError &error) {
        // The error is still caught after the feature has ended, but nothing may be shown then.
        if (!signal.aborted())
            services_.toasts.show(services_.locale.text(failureKey(error, change)), u"error"_s);
        co_return;
    } catch (const std::exception &) {
        co_return; // ended with the feature
    }
    if (signal.aborted())
        co_return;
    // Moving a sticker and adding files succeed without a toast.
    if (change == Delete)
        services_.toasts.show(services_.locale.text(u"reactions.sticker.deleted"_s));
    else if (change == Clone)
        services_.toasts.show(services_.locale.text(u"reactions.sticker.added"_s));
}

} // namespace plix::app
