#pragma once

#include "core/errors/error.h"
#include "core/realtime/realtime_log.h"

#include <QtCore/QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace plix {

// Listeners of one signal. notify() calls the listeners registered when it
// starts, skipping any removed meanwhile (its owner may already be gone), so
// listeners may add or remove listeners, or destroy the set, while being
// called. A listener that throws is logged and the others still run.
template<typename... Args>
class ListenerSet {
public:
    using Listener = std::function<void(const Args &...)>;

    quint64 add(Listener listener) {
        entries_.push_back(std::make_shared<Entry>(Entry{++lastId_, std::move(listener), true}));
        return lastId_;
    }

    bool remove(quint64 id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive = false;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }

    bool isEmpty() const { return entries_.empty(); }

    void notify(const Args &...args) const {
        const auto snapshot = entries_; // touch nothing of `this` below
        for (const auto &entry : snapshot) {
            if (!entry->alive)
                continue;
            try {
                entry->listener(args...);
            } catch (const Error &error) {
                // Only the name: a message might quote what the event carried.
                qCWarning(lcRealtime).noquote() << "realtime listener threw" << error.name();
            } catch (...) {
                qCWarning(lcRealtime, "realtime listener threw");
            }
        }
    }

private:
    struct Entry {
        quint64 id;
        Listener listener;
        bool alive;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    quint64 lastId_ = 0;
};

} // namespace plix
