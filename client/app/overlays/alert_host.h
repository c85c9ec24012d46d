#pragma once

#include "core/async/deferred.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>

namespace plix::app {

struct AlertRequest {
    QString title;
    QString message;
    QStringList buttons;    // left to right; the last one is the default
    int destructive = -1;   // index of a button drawn as destructive
};

// Alert dialogs, one at a time; later ones wait their turn. Texts are plain.
class AlertHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(int destructiveIndex READ destructiveIndex NOTIFY changed)

public:
    explicit AlertHost(QObject *parent = nullptr);
    // Open alerts answer -1.
    ~AlertHost() override;

    // The index of the button chosen, or -1 when dismissed (Escape).
    QCoro::Task<int> ask(AlertRequest request);

    bool showing() const { return !queue_.empty(); }
    QString title() const { return showing() ? queue_.front().request.title : QString(); }
    QString message() const { return showing() ? queue_.front().request.message : QString(); }
    QStringList buttons() const { return showing() ? queue_.front().request.buttons : QStringList(); }
    int destructiveIndex() const { return showing() ? queue_.front().request.destructive : -1; }

    Q_INVOKABLE void answer(int index);

signals:
    void changed();

private:
    struct Open {
        AlertRequest request;
        Deferred<int> answer;
    };
    std::deque<Open> queue_;
};

} // namespace plix::app
