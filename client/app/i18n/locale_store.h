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
//
// A screen's text binds as `I18n.text(key, I18n.revision)`: reading the
// revision makes the binding depend on it, so a new language re-labels the
// screen in place (a call alone is evaluated once), keeping what the user
// typed, scrolled and selected.
class LocaleStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(int revision READ revision NOTIFY textsChanged)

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
    // Grows whenever the texts shown may change.
    int revision() const { return revision_; }

    QString text(const QString &key) const;
    // The text of `key`; `revision` is only there to be read by the binding.
    Q_INVOKABLE QString text(const QString &key, int revision) const;
    // Keys of the English table that `language` lacks, sorted.
    QStringList missingKeys(const QString &language) const;

signals:
    void languageChanged();
    void textsChanged();

private:
    void bumpRevision();

    QHash<QString, LocaleTable> tables_;
    QString language_ = kFallbackLanguage;
    int revision_ = 0;
};

} // namespace plix::app
