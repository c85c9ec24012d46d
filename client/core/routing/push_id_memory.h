#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>

#include <deque>

namespace plix {

// The ids of the last pushes handled, so that a notification delivered or
// tapped twice is followed once. The oldest id is forgotten first.
class PushIdMemory {
public:
    static constexpr qsizetype kCapacity = 256;
    static constexpr qsizetype kMaxIdLength = 160;

    // True (and remembered) when the id is a non-empty string of at most
    // 160 characters not seen before.
    bool remember(const QString &id);
    bool contains(const QString &id) const { return seen_.contains(id); }
    void clear();

private:
    std::deque<QString> order_;
    QSet<QString> seen_;
};

} // namespace plix
