/*
 * Builds card JSON from the inside out. Leaves and trees of a chosen size become the root of a
 * template, and the template is wrapped with its data into a whole card. Each function returns a
 * new value and keeps no state, so calls can be nested freely.
 */
#pragma once

// Small builders for card templates and cards in tests.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace plix::test {

// Unparsable text yields an empty object and no failure, so a typo in a literal shows up only in
// the test's result.
inline QJsonValue json(const char *text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

inline QJsonObject cardTemplate(const QJsonValue &root, const QJsonObject &extra = {}) {
    QJsonObject t{{QStringLiteral("key"), QStringLiteral("test.card")},
                  {QStringLiteral("version"), 1},
                  {QStringLiteral("minCatalog"), 1},
                  {QStringLiteral("dataContract"), 1},
                  {QStringLiteral("root"), root}};
    // insert() replaces an existing key, so `extra` can override a default as well as add to it;
    // {"version": 2} replaces the 1.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

// Takes any JSON value, so the text can be a literal or a binding made by ref().
inline QJsonObject textNode(const QJsonValue &value) {
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("text")}, {QStringLiteral("value"), value}};
}

inline QJsonObject ref(const QString &path) {
    return QJsonObject{{QStringLiteral("$"), path}};
}

// `count` nodes: a column holding count - 1 dividers.
inline QJsonObject wideTree(int count) {
    // The column itself is one of the nodes: a count of 4 gives 3 dividers inside it. A count of 1
    // or less still gives the empty column.
    QJsonArray children;
    for (int i = 1; i < count; ++i)
        children.append(QJsonObject{{QStringLiteral("t"), QStringLiteral("divider")}});
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("col")}, {QStringLiteral("children"), children}};
}

// Columns nested `depth` deep.
inline QJsonObject deepTree(int depth) {
    // The divider is the first level, so depth 3 wraps it twice: column, column, divider. Depth 1
    // or less gives the bare divider.
    QJsonObject node{{QStringLiteral("t"), QStringLiteral("divider")}};
    for (int i = 1; i < depth; ++i)
        node = QJsonObject{{QStringLiteral("t"), QStringLiteral("col")}, {QStringLiteral("children"), QJsonArray{node}}};
    return node;
}

// `deps` and `validUntil` are written even when left at their defaults, as an empty array and an
// explicit null, so the keys are present in every card.
inline QJsonObject fullCard(const QJsonObject &cardTemplate, const QJsonObject &data,
                            const QJsonArray &deps = {}, const QJsonValue &validUntil = QJsonValue::Null) {
    return QJsonObject{{QStringLiteral("schema"), QStringLiteral("plix.card.v2")},
                       {QStringLiteral("renderer"), QStringLiteral("dsl")},
                       {QStringLiteral("template"), cardTemplate},
                       {QStringLiteral("deps"), deps},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("validUntil"), validUntil}};
}

} // namespace plix::test
