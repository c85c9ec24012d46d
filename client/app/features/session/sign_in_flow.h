#pragma once

#include "app/features/session/phone_rules.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <exception>
#include <memory>
#include <optional>

namespace plix {
class Clock;
class Timer;
}

namespace plix::app {

class LocaleStore;
class OtpDeadlines;
class SignInService;

// The state of the sign-in screens at "/login": the method choice, the
// e-mail and phone forms and the code step. Every rule lives here; the QML
// only shows these properties and calls the actions.
class SignInFlow : public QObject {
    Q_OBJECT
    Q_PROPERTY(Step step READ step NOTIFY changed)
    Q_PROPERTY(bool usingPhone READ usingPhone NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(bool emailValid READ emailValid NOTIFY changed)
    Q_PROPERTY(QString areaCode READ areaCode WRITE setAreaCode NOTIFY changed)
    Q_PROPERTY(QString phoneText READ phoneText WRITE setPhoneText NOTIFY changed)
    Q_PROPERTY(int phoneInputLimit READ phoneInputLimit NOTIFY changed)
    Q_PROPERTY(bool phoneValid READ phoneValid NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(int codeLength READ codeLength CONSTANT)
    Q_PROPERTY(QString codeHeader READ codeHeader NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(int resendSeconds READ resendSeconds NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool canVerify READ canVerify NOTIFY changed)
    Q_PROPERTY(bool codeRejected READ codeRejected NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    enum class Step { Choice, EmailForm, PhoneForm, Code };
    Q_ENUM(Step)

    static constexpr int kCodeLength = 6;

    struct Options {
        QString apiOrigin;           // part of every resend deadline's key
        Market market = Market::Overseas; // the first step, the default area code, the phone rules
    };

    // All collaborators must outlive the flow.
    SignInFlow(SignInService &service, OtpDeadlines &deadlines, Clock &clock, const LocaleStore &locale,
               Options options, QObject *parent = nullptr);
    ~SignInFlow() override;

    Step step() const { return step_; }
    bool usingPhone() const { return usingPhone_; }
    QString email() const { return email_; }
    void setEmail(const QString &email);
    bool emailValid() const;
    QString areaCode() const { return areaCode_; }
    void setAreaCode(const QString &areaCode);
    QString phoneText() const { return phoneText_; }
    void setPhoneText(const QString &text);
    int phoneInputLimit() const;
    bool phoneValid() const;
    QString code() const { return code_; }
    // The reshaping setters (area code, number, code) always notify, so a
    // field bound to the property drops what the rule cut. Keeps the digits only, so a pasted "123 456" or "Code: 123456" works.
    void setCode(const QString &code);
    int codeLength() const { return kCodeLength; }
    QString codeHeader() const;
    bool sending() const { return sending_; }
    bool verifying() const { return verifying_; }
    int resendSeconds() const;
    bool canSend() const;
    bool canVerify() const;
    bool codeRejected() const;
    QString errorText() const { return errorText_; }

    Q_INVOKABLE void chooseEmail();
    Q_INVOKABLE void choosePhone();
    // Code step to its form (clearing the code), form to the method choice.
    Q_INVOKABLE void back();
    // Enter: sends from a form, verifies on the code step.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void verifyCode();
    // Back to the first step with empty fields; deadlines stay.
    Q_INVOKABLE void reset();
    // The error of an attempt made elsewhere (a browser sign-in): a failure
    // of the service, or a text of its own (empty clears it).
    void showFailure(std::exception_ptr failure);
    void showError(QString text);

signals:
    void changed();
    void signedIn();

private:
    std::optional<QString> target() const;
    std::optional<QString> deadlineKey() const;
    void setStep(Step step);
    void rearmTicker();
    QCoro::Task<> runSend();
    QCoro::Task<> runVerify();

    SignInService &service_;
    OtpDeadlines &deadlines_;
    const LocaleStore &locale_;
    Options options_;
    PhoneRules phone_;
    std::unique_ptr<Timer> ticker_;
    int shownSeconds_ = 0;

    Step step_;
    bool usingPhone_ = false;
    QString email_;
    QString areaCode_;
    QString phoneText_;
    QString code_;
    std::optional<QString> rejectedCode_;
    bool sending_ = false;
    bool verifying_ = false;
    QString errorText_;
    quint64 attempt_ = 0; // moves on whenever the user leaves a step
};

// The text a failed attempt shows: the service's message, otherwise the
// network error text.
QString signInErrorText(std::exception_ptr failure, const LocaleStore &locale);

} // namespace plix::app
