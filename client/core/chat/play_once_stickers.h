#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>

namespace plix {

// Random stickers the user just sent play their animation a single time
// (everyone else, and every later look, sees the result's still picture).
// One per open conversation: an id consumed stays consumed while the
// conversation is open, so a row made again or a repeated acceptance
// cannot play it twice.
class PlayOnceStickers {
public:
    // False when the id was already consumed (or is empty).
    bool mark(const QString &messageId);
    bool isMarked(const QString &messageId) const { return marked_.contains(messageId); }
    // True once, for a marked id: the caller plays it now.
    bool consume(const QString &messageId);

private:
    QSet<QString> marked_;
    QSet<QString> consumed_;
};

} // namespace plix
