#pragma once

#include "core/im/im_records.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

// A mention is plain text: an at sign ("@" or the full-width "＠") directly
// followed by a participant's label. Nothing else marks it on the wire.

inline const QString kCompanionDefaultName = QStringLiteral("Zuvo");

struct Mentionable {
    QString participantId;
    QString label;
    bool agent = false; // shown with "AI"
};

// The agent's name (trimmed), or "Zuvo" when blank; a user's display name,
// else their person number, else "Member".
QString mentionLabel(const ImParticipantItem &participant);

// Orders names as the pickers do: by the pinyin of each (tones and accents
// dropped, upper case), names that start with A-Z first, then by the names,
// ignoring case and accents and with numbers in numeric order. <0, 0, >0.
int compareDisplayNames(const QString &a, const QString &b);

// Everyone the user can mention in a group: every participant but the user
// and system participants, in picker order.
QList<Mentionable> mentionables(const ImParticipantList &participants);

struct MentionSpan {
    qsizetype start = 0;  // at the at sign
    qsizetype length = 0; // at sign and label
};
// The mentions in a text: at each at sign, the longest label that follows.
QList<MentionSpan> splitMentions(const QString &text, const QStringList &labels);

// After an edit that lengthened the text: the position just behind the at
// sign that ends the inserted stretch, when it ends with one (the picker
// opens); nullopt otherwise.
std::optional<qsizetype> mentionTrigger(const QString &before, const QString &after);

struct ComposerEdit {
    QString text;
    qsizetype cursor = 0;
};
// Puts the picked label and a blank right behind the at sign before `at`.
ComposerEdit insertMention(const QString &text, qsizetype at, const QString &label);

// After one character was deleted at `cursor` (the position it was at): when
// the text up to and including it ended with an at sign and a label, with or
// without one blank after it, the whole mention goes.
std::optional<ComposerEdit> deleteMention(const QString &before, qsizetype cursor, const QStringList &labels);

// The automatic mention a quote puts in front of the text ("@" + label + " "):
// the previous one (if any) is taken off the start first; a text that is
// exactly the mention gets the blank.
QString applyQuoteMention(const QString &text, const QString &previousLabel, const QString &label);

} // namespace plix
