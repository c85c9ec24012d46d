// The rows as the chat lists them: MessageRow as the delegate of a ListView
// that recycles, fed by a list model with the timeline's role names. Every
// role binds without a warning, and a recycled row shows its new message.
#include "row_harness.h"

#include "app/features/chat/rows/row_text.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app::test;

namespace {

// A name's place in this list is its role number: entry i is Qt::UserRole + 1 + i, so "messageId"
// is Qt::UserRole + 1 and "kind" is Qt::UserRole + 3. roleNames() and data() both count from here,
// so the order is free but the two offsets must stay equal. The names must also match the keys
// that conversation() writes, because a key missing there reads as an invalid QVariant.
const QStringList kRoles = {
    u"messageId"_s,  u"clientMessageId"_s, u"kind"_s,       u"text"_s,       u"senderName"_s,
    u"senderAvatar"_s, u"senderRole"_s,    u"mine"_s,       u"showSender"_s, u"timeText"_s,
    u"sentAt"_s,     u"media"_s,           u"card"_s,       u"reactions"_s,  u"quote"_s,
    u"sendState"_s,  u"uploadProgress"_s,  u"retryable"_s,  u"highlighted"_s, u"edited"_s,
};

class RowsModel : public QAbstractListModel {
public:
    explicit RowsModel(QList<QVariantMap> rows) : rows_(std::move(rows)) {}
    // The list is flat, so a valid parent has no children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        // Both lookups go through value(), so a row past the end or a role outside the list gives
        // an invalid QVariant instead of an assertion. Qt::DisplayRole, for example, leads to a
        // negative place in kRoles and finds nothing.
        return rows_.value(index.row()).value(kRoles.value(role - Qt::UserRole - 1));
    }
    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        for (int i = 0; i < kRoles.size(); ++i)
            names.insert(Qt::UserRole + 1 + i, kRoles[i].toUtf8());
        return names;
    }

private:
    QList<QVariantMap> rows_;
};

// Everything a row should show can be worked out from its index i, which the id and the text both
// carry. The kind repeats every 7 rows, while mine, showSender, quote and edited repeat every 3,
// 4, 5 and 6, so a delegate that moves to another row usually has to change several things at
// once. The duration uses i + 1 because a length of 0 would be drawn as no text.
QList<QVariantMap> conversation(int count) {
    const QString kinds[] = {u"text"_s, u"image"_s, u"text"_s, u"system"_s, u"video"_s, u"timeLabel"_s, u"text"_s};
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i) {
        const QString kind = kinds[i % std::size(kinds)];
        rows << QVariantMap{
            {u"messageId"_s, u"m%1"_s.arg(i)}, {u"clientMessageId"_s, u""_s}, {u"kind"_s, kind},
            {u"text"_s, u"row %1"_s.arg(i)}, {u"senderName"_s, i % 2 ? u"Ava"_s : u"Ben"_s},
            {u"senderAvatar"_s, u""_s}, {u"senderRole"_s, u"member"_s}, {u"mine"_s, i % 3 == 0},
            {u"showSender"_s, i % 4 == 0}, {u"timeText"_s, u"10:%1"_s.arg(i % 60, 2, 10, QChar(u'0'))},
            {u"sentAt"_s, 1.7e12 + i}, {u"card"_s, QVariant()}, {u"reactions"_s, QVariantList()},
            {u"media"_s, kind == u"image" ? QVariantMap{{u"state"_s, u"pending"_s}, {u"width"_s, 400}, {u"height"_s, 300}}
                                          : QVariantMap{{u"durationMs"_s, (i + 1) * 1000}}},
            {u"quote"_s, i % 5 == 0 ? QVariant(QVariantMap{{u"senderName"_s, u"Ava"_s}, {u"text"_s, u"quoted %1"_s.arg(i)},
                                                            {u"state"_s, u"AVAILABLE"_s}})
                                    : QVariant()},
            {u"sendState"_s, u""_s}, {u"uploadProgress"_s, 0.0}, {u"retryable"_s, false},
            {u"highlighted"_s, false}, {u"edited"_s, i % 6 == 0},
        };
    }
    return rows;
}

// Global because a Qt message handler is a plain function pointer and cannot carry captured state.
QStringList g_warnings;
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
    // Missing files are let through, so only other messages of warning level and above count
    // against the rows.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.contains(u"No such file or directory"_s))
        g_warnings << message;
}

// The delegates on screen, by the message each shows.
QHash<QString, QQuickItem *> shownRows(QQuickItem *list) {
    QHash<QString, QQuickItem *> rows;
    auto *content = list->property("contentItem").value<QQuickItem *>();
    // The content item can hold children that are not delegates; those have no messageId property
    // and are passed over, as are invisible items such as delegates waiting to be reused.
    for (QQuickItem *child : content->childItems()) {
        if (child->isVisible() && child->property("messageId").isValid())
            rows.insert(child->property("messageId").toString(), child);
    }
    return rows;
}

TEST(RowList, RecycledRowsShowTheirOwnMessage) {
    RowHarness h;
    RowsModel model(conversation(300));
    QQuickItem *list = h.createFromText(
        "import QtQuick\nListView { width: 480; height: 700; reuseItems: true; delegate: MessageRow {} }",
        {{u"model"_s, QVariant::fromValue(static_cast<QObject *>(&model))}});
    ASSERT_TRUE(list) << h.errors.join(u'\n').toStdString();
    // Collecting starts after the list exists, since errors in creating it are reported through
    // h.errors. What counts is what the bindings say while rows are laid out and recycled.
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    h.settle();
    // The delegates from before any jump, kept to compare by pointer at the end.
    const QHash<QString, QQuickItem *> first = shownRows(list);
    // The jumps go down twice, back near the top and then to the last row. By i % 7 the targets
    // are an image, a text, a text and a time label.
    for (int target : {120, 240, 7, 299}) {
        // Mode 0 is ListView.Beginning. The last row cannot reach the top edge because the view
        // stops at the end of its content, so the check below asks only that the target is shown.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, 0));
        h.settle();
        const QHash<QString, QQuickItem *> shown = shownRows(list);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.contains(u"m%1"_s.arg(target)));
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            // "m120" gives 120. Each expectation below follows from this number, so anything left
            // over from the delegate's former message fails.
            const int index = it.key().mid(1).toInt();
            const QString kind = it.value()->property("kind").toString();
            SCOPED_TRACE(it.key().toStdString() + " " + kind.toStdString());
            EXPECT_EQ(it.value()->property("text").toString(), u"row %1"_s.arg(index));
            // Each kind is known by one named part that has to be visible; an image falls to the
            // last choice because its media is pending.
            const char *shownName = kind == u"text" ? "textBody" : kind == u"system" ? "systemText"
                                  : kind == u"timeLabel" ? "timeLabel" : kind == u"video" ? "videoDuration"
                                  : "imageState";
            QQuickItem *part = findNamed(it.value(), QString::fromLatin1(shownName));
            ASSERT_TRUE(part && part->isVisible());
            if (kind == u"video") {
                EXPECT_EQ(part->property("text").toString(), plix::app::RowText::duration((index + 1) * 1000.0));
            } else if (kind != u"image") {
                EXPECT_EQ(part->property("text").toString(), u"row %1"_s.arg(index));
            }
            QQuickItem *quote = findNamed(it.value(), u"quoteText"_s);
            const bool line = kind == u"system" || kind == u"timeLabel";
            // Rows 0 and 15 are a text and an image and show their quote. Row 5 is a time label
            // and row 10 a system line, so their quote stays hidden although the data has one. A
            // quote part that was never created counts as hidden.
            EXPECT_EQ(quote && quote->isVisible(), index % 5 == 0 && !line);
        }
    }
    // The old handler goes back first, so later output is no longer collected.
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_warnings.join(u'\n').toStdString(), "");
    // Rows left the screen and came back as other messages instead of new ones.
    QSet<QQuickItem *> before(first.cbegin(), first.cend());
    const QHash<QString, QQuickItem *> last = shownRows(list);
    EXPECT_TRUE(before.intersects(QSet<QQuickItem *>(last.cbegin(), last.cend())));
    // The model is a local declared after the harness and is destroyed before it, so the list that
    // reads from the model has to go first.
    delete list;
}

} // namespace
