#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix::app {

using LocaleTable = QHash<QString, QString>;

// The texts of the three languages, keyed by dotted names ("common.retry").
// A key the current language lacks shows the English text; a key no table has
// shows itself, so a missing text is visible rather than blank.
class LocaleStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)

public:
    static inline const QString kFallbackLanguage = QStringLiteral("en-US");
    static QStringList supportedLanguages();

    explicit LocaleStore(QObject *parent = nullptr);

    // A flat JSON object of strings; nullopt for anything else.
    static std::optional<LocaleTable> parseTable(const QByteArray &json);

    void addTable(const QString &language, LocaleTable table);
    // Unknown languages fall back to English.
    void setLanguage(const QString &language);
    QString language() const { return language_; }

    Q_INVOKABLE QString text(const QString &key) const;
    // Keys of the English table that `language` lacks, sorted.
    QStringList missingKeys(const QString &language) const;

signals:
    void languageChanged();

private:
    QHash<QString, LocaleTable> tables_;
    QString language_ = kFallbackLanguage;
};

} // namespace plix::app
