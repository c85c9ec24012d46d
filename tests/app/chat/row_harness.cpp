/*
 * Puts chat row pages into a real QQuickView so that tests can build rows and inspect the
 * resulting item tree. RowHarness sets up an AppRoot, then a view whose QML engine gets its
 * network managers from RecordingNetwork; RefusingManager notes each address there and answers
 * with a RefusedReply. Tests call create or createFromText, then settle so that a frame has been
 * drawn, and read the tree with findNamed, imageSources or richTextItems, which walk the list
 * built by itemsUnder.
 */
#include "row_harness.h"

#include "app/root/app_fonts.h"
#include "app/root/qml_types.h"
#include "app/theme/theme.h"
#include "core/storage/file_secret_store.h"
#include "shell/assets/asset_entry.h"
#include "shell/assets/asset_source.h"
#include "shell/assets/asset_store.h"
#include "shell/assets/compiled_pages.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace plix::app::test {

namespace {

class RefusedReply : public QNetworkReply {
public:
    RefusedReply(const QNetworkRequest &request, QNetworkAccessManager::Operation operation, QObject *parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly);
        setError(QNetworkReply::ConnectionRefusedError, u"no network in this test"_s);
        // The failure is announced from the event loop, because the caller can connect to the
        // reply's signals only after createRequest has returned it. With the reply as context
        // object, the call is dropped if the reply is deleted first.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(QNetworkReply::ConnectionRefusedError);
            // Set before finished is emitted, so that a handler asking isFinished() gets true.
            setFinished(true);
            emit finished();
        });
    }
    void abort() override {}

protected:
    // A reply never carries a body; -1 tells QIODevice there is nothing to read.
    qint64 readData(char *, qint64) override { return -1; }
};

class RefusingManager : public QNetworkAccessManager {
public:
    RefusingManager(RecordingNetwork &network, QObject *parent) : QNetworkAccessManager(parent), network_(network) {}

protected:
    // The get, post and similar calls of the manager all arrive here, so one override both records
    // and refuses them. The outgoing body is ignored, and the manager is the reply's parent, which
    // bounds its lifetime.
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *) override {
        network_.record(request.url());
        return new RefusedReply(request, operation, this);
    }

private:
    // Held by reference, so the RecordingNetwork must outlive the managers it creates.
    RecordingNetwork &network_;
};

// Gives an empty QUrl when the page is not among the compiled ones.
QUrl rowsPage(const QString &page) {
    const auto url = shell::compiledPageUrl(u"/features/chat/rows/"_s + page);
    return url ? *url : QUrl();
}

} // namespace

QNetworkAccessManager *RecordingNetwork::create(QObject *parent) {
    return new RefusingManager(*this, parent);
}

// Addresses are kept in order of arrival and repeats stay in, so a page fetched twice is listed
// twice.
void RecordingNetwork::record(const QUrl &url) {
    const QMutexLocker lock(&mutex_);
    requested_ << url.toString();
}

void RecordingNetwork::clear() {
    const QMutexLocker lock(&mutex_);
    requested_.clear();
}

// Returns a copy taken under the lock, so requests arriving later do not change the list a test is
// holding.
QStringList RecordingNetwork::requested() const {
    const QMutexLocker lock(&mutex_);
    return requested_;
}

namespace {

// Each stand-in shows what it was given, so a test can read it back.
const std::pair<const char *, const char *> kHostStubs[] = {
    {"features/attachments/VoiceBubble.qml",
     "import QtQuick\nRectangle { objectName: \"stubVoice\"; required property var media;"
     " required property string messageId; required property bool mine;"
     " readonly property string shown: messageId + \"|\" + media.durationMs + \"|\" + mine;"
     " implicitWidth: 120; implicitHeight: 30 }\n"},
    {"features/cards/CardView.qml",
     "import QtQuick\nRectangle { objectName: \"stubCard\"; required property var tree;"
     " signal actionTriggered(var action); readonly property string shown: tree.title;"
     " implicitWidth: 220; implicitHeight: 60 }\n"},
    {"features/reactions/ReactionPills.qml",
     "import QtQuick\nRectangle { objectName: \"stubPills\"; required property var reactions;"
     " signal toggled(string type); readonly property int shown: reactions.length;"
     " implicitWidth: 90; implicitHeight: 22 }\n"},
    {"features/reactions/QuickReactions.qml",
     "import QtQuick\nRectangle { objectName: \"stubQuick\"; signal picked(string type);"
     " signal moreRequested(); implicitWidth: 260; implicitHeight: 36 }\n"},
};

// Copies only the *.qml files directly inside the folder, not those in subfolders. QFile::copy
// does not overwrite, so a name already present in the target ends the copy with false.
bool copyPages(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList({u"*.qml"_s}, QDir::Files)) {
        if (!QFile::copy(from + u'/' + name, to + u'/' + name))
            return false;
    }
    return true;
}

} // namespace

QUrl RowHarness::page(const QString &name) const {
    if (stubHosts_)
        return QUrl::fromLocalFile(pages_.filePath(u"features/chat/rows/"_s + name));
    // Resolved against a page known to be compiled instead of being looked up itself, so a name
    // with no page behind it, such as the Harness.qml used by createFromText, still gets an
    // address in the rows folder.
    return rowsPage(u"MessageRow.qml"_s).resolved(QUrl(name));
}

RowHarness::RowHarness(bool stubHosts) : stubHosts_(stubHosts) {
    if (stubHosts_) {
        const QString source = QStringLiteral(PLIX_SOURCE_DIR "/client/app");
        if (!copyPages(source + u"/features/chat/rows"_s, pages_.filePath(u"features/chat/rows"_s))
            || !copyPages(source + u"/components"_s, pages_.filePath(u"components"_s)))
            qWarning("the row pages could not be copied");
        for (const auto &[path, qml] : kHostStubs) {
            const QString file = pages_.filePath(QString::fromLatin1(path));
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(qml) < 0)
                qWarning("a stand-in could not be written");
        }
    }
    // Shared by the two asset callbacks below, each of which holds its own reference, so the store
    // lives as long as either of them.
    auto store = std::make_shared<const shell::AssetStore>(
        std::make_unique<shell::EmbeddedAssetSource>(shell::embeddedAssets()));
    registerAppQmlTypes();
    root_ = std::make_unique<AppRoot>(AppRootOptions{
        .profileDir = profile_.path(),
        .readAsset = [store](const QString &path) -> std::optional<QByteArray> {
            auto served = store->serve(path);
            // An answer for a different path than the one asked for counts as a missing asset.
            if (!served || served->path != path)
                return std::nullopt;
            return served->asset.body;
        },
        .addresses = {.apiBaseUrl = u"http://127.0.0.1:9"_s, .wsUrl = std::nullopt},
        .secrets = std::make_shared<FileSecretStore>(profile_.path()),
        .networkSource = NetworkWatch::Source::None,
    });
    // The screens' own faces, as the shell has them once signed in.
    loadAppFonts(
        [store](const QString &path) -> std::optional<QByteArray> {
            auto served = store->serve(path);
            return served && served->path == path ? std::optional(served->asset.body) : std::nullopt;
        },
        QFont(root_->theme().monoMediumFont(), 11));
    view_ = std::make_unique<QQuickView>();
    // Set before any page is loaded, since the engine asks the factory when it first needs a
    // manager. The engine does not own the factory; network_ is declared before view_ and so is
    // destroyed after it.
    view_->engine()->setNetworkAccessManagerFactory(&network_);
    view_->setColor(root_->theme().background());
    // The view is the context object, so the connection ends with it and the lambda cannot run
    // once the view is gone.
    QObject::connect(&root_->theme(), &Theme::changed, view_.get(),
                     [this] { view_->setColor(root_->theme().background()); });
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    view_->resize(480, 800);
    view_->show();
    view_->requestActivate();
    if (!QTest::qWaitForWindowActive(view_.get()))
        qWarning("the rows' window did not become active");
}

RowHarness::~RowHarness() {
    // The view goes first because its engine and items still use the root's theme and other shared
    // objects while they are torn down.
    view_.reset();
    root_.reset();
}

// Errors are appended to the public list and not cleared here, so they add up over several calls.
// They are collected again after creation, which means an item can be returned and errors still
// hold new entries.
QQuickItem *RowHarness::create(const QString &page, const QVariantMap &properties, QQuickItem *parent) {
    // Synchronous loading is requested because readiness is checked right away, without waiting
    // for a status change.
    QQmlComponent component(view_->engine(), this->page(page), QQmlComponent::PreferSynchronous);
    if (!component.isReady()) {
        for (const QQmlError &error : component.errors())
            errors << error.toString();
        return nullptr;
    }
    QObject *made = component.createWithInitialProperties(properties);
    for (const QQmlError &error : component.errors())
        errors << error.toString();
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        delete made;
        return nullptr;
    }
    // Two parents are needed: the parent item puts the row into the scene so it is drawn, and the
    // QObject parent owns it and deletes it. The caller must not keep the pointer beyond that
    // parent's life.
    item->setParentItem(parent ? parent : view_->contentItem());
    item->setParent(parent ? static_cast<QObject *>(parent) : view_->contentItem());
    return item;
}

// Works like create, but the address given to setData serves only as the base for resolving names;
// no file has to exist there. The item always goes under the window's content.
QQuickItem *RowHarness::createFromText(const QByteArray &qml, const QVariantMap &properties) {
    QQmlComponent component(view_->engine());
    // Beside the row pages, so they are known by name.
    component.setData(qml, page(u"Harness.qml"_s));
    if (!component.isReady()) {
        for (const QQmlError &error : component.errors())
            errors << error.toString();
        return nullptr;
    }
    QObject *made = component.createWithInitialProperties(properties);
    for (const QQmlError &error : component.errors())
        errors << error.toString();
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        delete made;
        return nullptr;
    }
    item->setParentItem(view_->contentItem());
    item->setParent(view_->contentItem());
    return item;
}

void RowHarness::settle() {
    // The spy is in place before the update is requested, so the resulting frame cannot slip past.
    // After two seconds without one, settle only warns and returns.
    QSignalSpy frames(view_.get(), &QQuickWindow::frameSwapped);
    view_->update();
    if (!frames.wait(2'000))
        qWarning("no frame was drawn");
}

bool hostedComponentExists(const QString &page) {
    // Takes the path without a leading slash and adds it, as compiled pages are looked up from the
    // root.
    return shell::compiledPageUrl(u'/' + page).has_value();
}

// Walks level by level: the list grows while the loop runs over it, and the size is read anew on
// each pass. For A with children B and C, and D under B, the result is A, B, C, D. The loop goes
// by index because appending can move the storage. The item must not be null.
QList<QQuickItem *> itemsUnder(QQuickItem *item) {
    QList<QQuickItem *> out{item};
    for (qsizetype i = 0; i < out.size(); ++i)
        out << out[i]->childItems();
    return out;
}

// Since the walk goes level by level, the match nearest to the item wins, and the item itself is
// tested first.
QQuickItem *findNamed(QQuickItem *item, const QString &objectName) {
    for (QQuickItem *candidate : itemsUnder(item)) {
        if (candidate->objectName() == objectName)
            return candidate;
    }
    return nullptr;
}

QStringList imageSources(QQuickItem *item) {
    QStringList sources;
    for (QQuickItem *candidate : itemsUnder(item)) {
        // Matching the class by name avoids Qt's private headers and also catches types derived
        // from it. Invisible items are included, and a source counts whether or not it could be
        // loaded.
        if (candidate->inherits("QQuickImageBase")) {
            const QUrl source = candidate->property("source").toUrl();
            if (!source.isEmpty())
                sources << source.toString();
        }
    }
    return sources;
}

QStringList richTextItems(QQuickItem *item) {
    QStringList rich;
    for (QQuickItem *candidate : itemsUnder(item)) {
        if (!candidate->inherits("QQuickText") && !candidate->inherits("QQuickTextEdit"))
            continue;
        // Plain text is 0 in both enums.
        if (candidate->property("textFormat").toInt() != 0 && !candidate->property("text").toString().isEmpty())
            rich << candidate->objectName() + u": "_s + candidate->property("text").toString();
    }
    return rich;
}

} // namespace plix::app::test
