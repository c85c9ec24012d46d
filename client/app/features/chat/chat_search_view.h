#pragma once

// The keyword search screen of one conversation: results newest first, each
// with its hit and non-hit pieces, more on request, and the reason a search
// failed.

#include "app/nav/screen_view_model.h"

#include <QtCore/QVariantList>

#include <functional>
#include <memory>

namespace plix {
class ChatSearch;
class ConversationStore;
}

namespace plix::app {

class ChatSearchView final : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY changed)
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
public:
    struct Deps {
        ConversationStore *store = nullptr;
        std::function<QString(qint64 ms)> formatTime;
        // Back to the chat, landing on the message there.
        std::function<void(const QString &conversationId, qint64 seq)> openResult;
    };
    ChatSearchView(QString conversationId, std::unique_ptr<ChatSearch> search, Deps deps, QObject *screen = nullptr);
    ~ChatSearchView() override;

    QString keyword() const;
    void setKeyword(const QString &keyword);
    const QVariantList &results() const { return results_; }
    QString status() const;
    bool hasMore() const;
    QString errorDetail() const;

    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void open(qint64 seq);

signals:
    void changed();

private:
    void compose();

    QString conversationId_;
    std::unique_ptr<ChatSearch> search_;
    Deps deps_;
    QVariantList results_;
};

} // namespace plix::app
