#pragma once

#include "app/root/feature.h"
#include "core/async/lifetime.h"
#include "core/http/qt_network_transport.h"
#include "core/reactions/link_opener.h"
#include "core/reactions/reaction_catalog_store.h"
#include "core/reactions/reaction_change.h"
#include "core/reactions/recent_reactions_store.h"
#include "core/reactions/sticker_catalogs.h"
#include "core/reactions/sticker_file_cache.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>

namespace plix {
class StickerSender;
class UrlLauncher;
}

namespace plix::app {

class AuthStore;
class InboxFeature;
class LaunchFeature;
struct AppServices;

// Reactions, stickers and links of the chat: the reaction directory and the
// user's recent ranking, reacting (one change per message at a time), the
// sticker catalogs, and opening links through the service's check and the
// system's handler. The timeline attaches its cache as the ReactionHost and
// the sending flow its StickerSender; until then reacting and sending a
// sticker do nothing.
class ReactionsFeature final : public QObject, public Feature {
    Q_OBJECT
    // {type, emoji, assetUrl, label}, six at most.
    Q_PROPERTY(QVariantList quickReactions READ quickReactions NOTIFY reactionsChanged)
    Q_PROPERTY(QVariantList allReactions READ allReactions NOTIFY reactionsChanged)
    // {name, iconUrl, custom}
    Q_PROPERTY(QVariantList stickerTabs READ stickerTabs NOTIFY stickersChanged)
    // The launch settings' word on links in messages: shown as links, and
    // with their previews.
    Q_PROPERTY(bool linksEnabled READ linksEnabled NOTIFY linkSettingsChanged)
    Q_PROPERTY(bool linkPreviewsEnabled READ linkPreviewsEnabled NOTIFY linkSettingsChanged)
public:
    // `launcher`: the shell's URL opener; null opens nothing. Stickers are
    // fetched ahead into `profileDir`/stickers.
    ReactionsFeature(AppServices &services, AuthStore &auth, InboxFeature &inbox, LaunchFeature &launch,
                     UrlLauncher *launcher, const QString &profileDir);
    ~ReactionsFeature() override;

    void mount() override;

    void setReactionHost(ReactionHost *host) { changer_.setHost(host); }
    void setStickerSender(StickerSender *sender) { sender_ = sender; }
    ReactionCatalogStore &catalog() { return catalog_; }
    // The pills of a message for the timeline's `reactions` role:
    // {type, emoji, assetUrl, count, mine}.
    QVariantList pills(const QList<ImReaction> &reactions, const QString &ownParticipantId) const;

    QVariantList quickReactions() const;
    QVariantList allReactions() const;
    QVariantList stickerTabs() const;
    bool linksEnabled() const;
    bool linkPreviewsEnabled() const;

    // Screens that show reactions call it when they appear.
    Q_INVOKABLE void ensureCatalog();
    Q_INVOKABLE void react(const QString &messageId, const QString &type);
    Q_INVOKABLE void openLink(const QString &url, const QString &messageId = {});
    // {id, url, custom} of one tab.
    Q_INVOKABLE QVariantList stickers(int tab) const;
    Q_INVOKABLE void sendSticker(const QString &conversationId, int tab, const QString &memeId);
    Q_INVOKABLE void deleteSticker(const QString &memeId);
    Q_INVOKABLE void moveStickerToFront(const QString &memeId);
    Q_INVOKABLE void cloneSticker(const QString &memeId);
    Q_INVOKABLE void addStickerFiles(const QList<QUrl> &files);

    // What the last openLink came to, for whoever waits on it.
    QCoro::Task<LinkOpenOutcome> openLinkNow(QString url, QString messageId);

Q_SIGNALS:
    void reactionsChanged();
    void stickersChanged();
    void linkHandled(int outcome);
    void linkSettingsChanged();

private:
    QVariantList describe(const QStringList &types) const;
    QCoro::Task<> runReact(QString messageId, QString type);
    QCoro::Task<> runLink(QString url, QString messageId);
    QCoro::Task<> runStickerChange(int kind, QString memeId, QList<QUrl> files);
    QCoro::Task<bool> confirmLeaving(QUrl url);
    QCoro::Task<> prefetchStickers();
    QString shown(const QString &url) const;
    void followAccount();

    AppServices &services_;
    AuthStore &auth_;
    LaunchFeature &launch_;
    ReactionCatalogStore catalog_;
    RecentReactionsStore recent_;
    ReactionChanger changer_;
    LinkOpener links_;
    DefaultStickerCatalog defaultStickers_;
    CustomStickerStore customStickers_;
    QtNetworkTransport stickerTransport_;
    StickerFileCache stickerFiles_;
    StickerSender *sender_ = nullptr;
    QString accountUserNo_;
    std::function<void()> unregisterCleanup_;
    Lifetime lifetime_;
};

} // namespace plix::app
