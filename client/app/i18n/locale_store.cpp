/*
 * Holds one table of texts per language and looks keys up in the current one, then in the English
 * one. Tables come from parseTable() and go in through addTable(); a language can be chosen only
 * once its table is there. Changes that may alter shown texts end in bumpRevision().
 */
#include "app/i18n/locale_store.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::app {

QStringList LocaleStore::supportedLanguages() {
    return {u"en-US"_s, u"zh-CN"_s, u"ko-KR"_s};
}

LocaleStore::LocaleStore(QObject *parent) : QObject(parent) {}

std::optional<LocaleTable> LocaleStore::parseTable(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    LocaleTable table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a string rejects the whole table, nested objects included.
        if (!it.value().isString())
            return std::nullopt;
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

void LocaleStore::bumpRevision() {
    ++revision_;
    emit textsChanged();
}

void LocaleStore::addTable(const QString &language, LocaleTable table) {
    tables_.insert(language, std::move(table));
    // The English table shows through wherever the current one has gaps.
    if (language == language_ || language == kFallbackLanguage)
        bumpRevision();
}

void LocaleStore::setLanguage(const QString &language) {
    // Choosing "ko-KR" before its table is added lands on "en-US", and adding the table later does
    // not switch over.
    const QString chosen = tables_.contains(language) ? language : kFallbackLanguage;
    if (chosen == language_)
        return;
    language_ = chosen;
    emit languageChanged();
    bumpRevision();
}

QString LocaleStore::text(const QString &key, int) const { return text(key); }

QString LocaleStore::text(const QString &key) const {
    for (const QString &language : {language_, kFallbackLanguage}) {
        const auto table = tables_.constFind(language);
        if (table == tables_.cend())
            continue;
        if (const auto found = table->constFind(key); found != table->cend())
            return *found;
    }
    return key;
}

QStringList LocaleStore::missingKeys(const QString &language) const {
    // A language without a table counts as an empty one, so all English keys are reported.
    const LocaleTable english = tables_.value(kFallbackLanguage);
    const LocaleTable other = tables_.value(language);
    QStringList missing;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        if (!other.contains(it.key()))
            missing << it.key();
    }
    // QHash has no stable order, hence the sort.
    std::sort(missing.begin(), missing.end());
    return missing;
}

} // namespace plix::app
