/*
 * Stores secrets as nested JSON objects, service then name, in one private file. Each operation is
 * a job on the worker that loads the whole file afresh, works on the copy in memory and saves it
 * if something changed. No contents are cached between calls. Loading tells a missing or empty
 * file, a damaged one and one of another format version apart, and treats each differently.
 */
#include "core/storage/file_secret_store.h"

#include "core/storage/private_files.h"
#include "core/storage/storage_log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr int formatVersion = 1;

// The file's contents: {"version": 1, "secrets": {service: {name: secret}}}.
class SecretFile {
public:
    explicit SecretFile(QString path) : path_(std::move(path)) { load(); }

    // A missing service reads as an empty object and a missing name as undefined, so both end as
    // nullopt, like a value that is not a string.
    std::optional<QString> value(const QString &service, const QString &name) const {
        const QJsonValue secret = secrets_.value(service).toObject().value(name);
        return secret.isString() ? std::optional<QString>(secret.toString()) : std::nullopt;
    }

    // Each returns whether anything changed.
    bool set(const QString &service, const QString &name, const QString &secret) {
        // `names` is a copy, so a change counts once it is inserted back into `secrets_`.
        QJsonObject names = secrets_.value(service).toObject();
        if (names.value(name) == QJsonValue(secret))
            return false;
        names.insert(name, secret);
        secrets_.insert(service, names);
        return true;
    }
    bool erase(const QString &service, const QString &name) {
        QJsonObject names = secrets_.value(service).toObject();
        if (!names.contains(name))
            return false;
        names.remove(name);
        // Drops a service with its last secret, so no empty objects pile up in the file.
        if (names.isEmpty())
            secrets_.remove(service);
        else
            secrets_.insert(service, names);
        return true;
    }

    void save() const {
        ensurePrivateFolder(QFileInfo(path_).path());
        // Data goes to a temporary file that `commit` renames over the target; a throw before that
        // leaves the old secrets intact.
        QSaveFile file(path_);
        // Restricted before the first byte is written.
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            throw StorageError(u"Cannot write the secrets file: "_s + file.errorString());
        const QJsonObject root{{u"version"_s, formatVersion}, {u"secrets"_s, secrets_}};
        // The result needs no check here: QSaveFile remembers a write error and `commit` then
        // fails.
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        if (!file.commit())
            throw StorageError(u"Cannot write the secrets file: "_s + file.errorString());
    }

private:
    void load() {
        const QFileInfo info(path_);
        // `exists` follows links and is false for a dangling one; the second test sends such a
        // link on to be refused instead of taking it for a missing file.
        if (!info.exists() && !info.isSymLink())
            return;
        ensurePrivateFile(path_); // refuses links, tightens a loosened mode
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            throw StorageError(u"Cannot read the secrets file: "_s + file.errorString());
        const QByteArray bytes = file.readAll();
        // `readAll` returns what it got before an error; without this check a partial read would
        // pass for damaged JSON and be moved aside.
        if (file.error() != QFile::NoError)
            throw StorageError(u"Cannot read the secrets file: "_s + file.errorString());
        file.close();
        // An empty file means no secrets; parsing it would fail and count as damage.
        if (bytes.isEmpty())
            return;
        QJsonParseError parseError;
        const QJsonObject root = QJsonDocument::fromJson(bytes, &parseError).object();
        if (parseError.error != QJsonParseError::NoError || !root.value(u"secrets"_s).isObject()) {
            keepAside();
            return;
        }
        // Throws with the file left in place, so a later save cannot overwrite a format this code
        // does not know. A missing version reads as 0 and is refused too.
        if (root.value(u"version"_s).toInt() != formatVersion)
            throw StorageError(u"The secrets file was written by another version of Plix"_s);
        secrets_ = root.value(u"secrets"_s).toObject();
    }

    void keepAside() {
        const QString aside = path_ + u".unreadable"_s;
        // `rename` does not replace an existing file, so an earlier copy must go first; just the
        // latest damaged file is kept.
        QFile::remove(aside);
        if (!QFile::rename(path_, aside))
            throw StorageError(u"The secrets file is damaged and cannot be moved aside"_s);
        qCWarning(lcStorage) << "The secrets file was damaged; kept it as" << QDir::toNativeSeparators(aside)
                             << "and started without stored secrets";
    }

    QString path_;
    QJsonObject secrets_;
};

} // namespace

FileSecretStore::FileSecretStore(QString folder) : folder_(std::move(folder)) {}

QString FileSecretStore::filePath() const {
    return folder_ + u"/secrets.json"_s;
}

QCoro::Task<std::optional<QString>> FileSecretStore::read(QString service, QString name) {
    return worker_.run([path = filePath(), service, name] { return SecretFile(path).value(service, name); });
}

QCoro::Task<> FileSecretStore::write(QString service, QString name, QString secret) {
    // Load, change and save form one job, so another call on this store cannot slip in between and
    // have its change overwritten.
    return worker_.run([path = filePath(), service, name, secret] {
        SecretFile file(path);
        if (file.set(service, name, secret))
            file.save();
    });
}

QCoro::Task<> FileSecretStore::remove(QString service, QString name) {
    return worker_.run([path = filePath(), service, name] {
        SecretFile file(path);
        // Removing a secret that is not there succeeds without rewriting the file.
        if (file.erase(service, name))
            file.save();
    });
}

} // namespace plix
