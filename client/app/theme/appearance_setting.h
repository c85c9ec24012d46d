#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace plix {
class KeyValueStore;
}

namespace plix::app {

class Theme;

// The chosen appearance ("system", "light" or "dark"), kept in the profile's
// store so the next start opens in it.
class AppearanceSetting : public QObject {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("plix.appearance");

    // `theme` and `storage` must outlive the setting.
    AppearanceSetting(Theme &theme, KeyValueStore &storage, QObject *parent = nullptr);

    // Applies the stored choice, unless one was made while it was read.
    // A failed read keeps the system's appearance. Never throws.
    QCoro::Task<> restore();
    // Applies `appearance` at once and stores it; a failed write is logged.
    Q_INVOKABLE void choose(const QString &appearance);

private:
    QCoro::Task<> store(QString appearance);

    Theme &theme_;
    KeyValueStore &storage_;
    quint64 choices_ = 0;
};

} // namespace plix::app
