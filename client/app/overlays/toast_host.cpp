/*
 * Keeps the visible toasts in a vector, oldest first, each with its own one-shot use of a clock
 * timer that calls dismiss() with the toast's id. Ids rather than positions are captured, since
 * positions shift as older toasts leave.
 */
#include "app/overlays/toast_host.h"

#include "core/time/clock.h"

#include <QtCore/QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::app {

ToastHost::ToastHost(Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {}

ToastHost::~ToastHost() = default;

void ToastHost::show(const QString &text, const QString &kind) {
    if (text.isEmpty())
        return;
    // With toasts 1, 2 and 3 up, a fourth drops 1 and leaves 2, 3, 4. Erasing destroys its timer
    // too, so no timeout follows.
    if (int(toasts_.size()) == kMaxShown)
        toasts_.erase(toasts_.begin());
    const int id = nextId_++;
    auto timer = clock_.createTimer(this);
    connect(timer.get(), &Timer::timeout, this, [this, id] { dismiss(id); });
    timer->start(kShowMs);
    toasts_.push_back({id, text, kind, std::move(timer)});
    emit changed();
}

void ToastHost::dismiss(int id) {
    const auto found = std::find_if(toasts_.begin(), toasts_.end(), [id](const Toast &t) { return t.id == id; });
    // An id already gone is ignored without a signal.
    if (found == toasts_.end())
        return;
    // Not from inside its own timer's signal: the timer goes later.
    found->timer.release()->deleteLater();
    toasts_.erase(found);
    emit changed();
}

QVariantList ToastHost::toasts() const {
    QVariantList list;
    for (const Toast &toast : toasts_)
        list << QVariantMap{{u"id"_s, toast.id}, {u"text"_s, toast.text}, {u"kind"_s, toast.kind}};
    return list;
}

} // namespace plix::app
