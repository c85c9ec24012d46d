#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

namespace plix::app {

// Colours and faces of every screen. Dark or light follows the system's
// palette unless an appearance is chosen.
class Theme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor surfaceRaised READ surfaceRaised NOTIFY changed)
    Q_PROPERTY(QColor field READ field NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentPressed READ accentPressed NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor sun READ sun NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
    Q_PROPERTY(QColor toastBackground READ toastBackground NOTIFY changed)
    Q_PROPERTY(QColor toastText READ toastText NOTIFY changed)
    Q_PROPERTY(QColor avatarInk READ avatarInk CONSTANT)
    // Avatars without a picture: tints chosen from the name, and the stock avatars' own.
    Q_PROPERTY(QStringList avatarTints READ avatarTints CONSTANT)
    Q_PROPERTY(QVariantMap stockAvatarTints READ stockAvatarTints CONSTANT)
    Q_PROPERTY(QString pixelFont READ pixelFont CONSTANT)
    Q_PROPERTY(QString monoFont READ monoFont CONSTANT)
    Q_PROPERTY(QString monoMediumFont READ monoMediumFont CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

    // A chosen "dark" or "light" wins; only "system" falls through to systemDark_.
    bool dark() const;
    // "system", "light" or "dark".
    QString appearance() const { return appearance_; }
    // Emits changed() only when the stored value differs after unknown strings have been turned
    // into "system".
    void setAppearance(const QString &appearance);

    QColor background() const;
    QColor surface() const;
    QColor surfaceRaised() const;
    QColor field() const;
    QColor border() const;
    QColor text() const;
    QColor textMuted() const;
    QColor accent() const;
    QColor accentPressed() const;
    QColor onAccent() const;
    QColor sun() const;
    QColor danger() const;
    QColor success() const;
    QColor scrim() const;
    QColor toastBackground() const;
    QColor toastText() const;
    QColor avatarInk() const;
    QStringList avatarTints() const;
    QVariantMap stockAvatarTints() const;
    QString pixelFont() const;
    QString monoFont() const;
    QString monoMediumFont() const;
    // The faces above cover Latin only: Chinese and Korean text falls back to
    // these system faces, in order.
    static QStringList fallbackFamilies();
    // Makes every face above fall back to fallbackFamilies().
    void installFontFallbacks() const;

signals:
    // Emitted after the state is updated, so a slot that reads the colours gets the new ones.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Static because the constructor calls it while the members are still being initialised.
    static bool systemIsDark();
    QString appearance_ = QStringLiteral("system");
    // Kept up to date even while an appearance is chosen, so going back to "system" needs no new
    // palette read.
    bool systemDark_ = false;
};

} // namespace plix::app
