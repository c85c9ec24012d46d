#pragma once

// The chat's rows outside the chat screen: the compiled row pages in a
// window of their own, with the root's shared singletons (texts, theme), no
// service, and a record of every address the engine tried to fetch.

#include "app/root/app_root.h"

#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlNetworkAccessManagerFactory>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <memory>

namespace plix::app::test {

// Hands the engine network managers that refuse every request and note its address.
class RecordingNetwork : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
    void record(const QUrl &url);
    QStringList requested() const;
    void clear();

private:
    mutable QMutex mutex_; // the engine asks from its loader threads
    QStringList requested_;
};

class RowHarness {
public:
    // `stubHosts`: the row pages from the source tree beside small stand-ins
    // for the components of other features they host (voice bubble, card view,
    // reaction pills, quick reactions), so their wiring can be checked.
    explicit RowHarness(bool stubHosts = false);
    ~RowHarness();

    QQuickView &view() { return *view_; }
    AppRoot &root() { return *root_; }
    RecordingNetwork &network() { return network_; }

    // A page of the rows folder ("MessageRow.qml") made with these properties
    // (required ones included) under the window's content; null on errors,
    // which are then in `errors`.
    QQuickItem *create(const QString &page, const QVariantMap &properties, QQuickItem *parent = nullptr);
    // A component written in QML as if it were a file of the rows folder.
    QQuickItem *createFromText(const QByteArray &qml, const QVariantMap &properties = {});
    QStringList errors;
    // Waits for the next drawn frame, so positioners have laid out what changed.
    void settle();

private:
    QUrl page(const QString &name) const;

    QTemporaryDir profile_;
    QTemporaryDir pages_;
    bool stubHosts_ = false;
    std::unique_ptr<AppRoot> root_;
    RecordingNetwork network_;
    std::unique_ptr<QQuickView> view_;
};

// Whether another feature's component the rows host is there yet
// ("features/attachments/VoiceBubble.qml"); the rows draw a fallback until it is.
bool hostedComponentExists(const QString &page);
// Every item under `item` (itself included), in tree order.
QList<QQuickItem *> itemsUnder(QQuickItem *item);
// The first item under `item` with that object name and, when given, that shown state.
QQuickItem *findNamed(QQuickItem *item, const QString &objectName);
// The addresses the items under `item` ask to draw (Image and AnimatedImage sources).
QStringList imageSources(QQuickItem *item);
// Texts and text edits showing anything in a format other than plain text.
QStringList richTextItems(QQuickItem *item);

} // namespace plix::app::test
