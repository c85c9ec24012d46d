/*
 * Finds, inserts and removes at-sign mentions in composer text, and names and orders the
 * participants that can be mentioned. mentionTrigger gives the position for the picker,
 * mentionables its entries and insertMention the edit once a label is picked. splitMentions and
 * deleteMention recognise mentions only by comparing the text with the labels passed in, so those
 * must be spelled as they were inserted. Sorting goes through ICU, with a fallback where ICU's
 * objects cannot be made.
 */
#include "core/sending/mentions.h"

#include <unicode/coll.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

bool isAtSign(QChar c) {
    return c == u'@' || c == QChar(0xFF20);
}

icu::UnicodeString toIcu(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// One of each for the process: building them loads ICU's rule data.
icu::Transliterator *pinyin() {
    // A failed creation is kept too: the pointer stays null for the process, and sortKeyOf then
    // uses the label untransliterated.
    static const std::unique_ptr<icu::Transliterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            "Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return instance.get();
}

icu::Collator *collator() {
    static const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (!U_SUCCESS(status))
            return std::unique_ptr<icu::Collator>();
        // Primary strength ignores case and accents; numeric collation puts "Room 2" before "Room
        // 10".
        made->setStrength(icu::Collator::PRIMARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return made;
    }();
    return instance.get();
}

QString sortKeyOf(const QString &label) {
    icu::UnicodeString text = toIcu(label);
    if (icu::Transliterator *t = pinyin())
        t->transliterate(text);
    return fromIcu(text).toUpper();
}

int collate(const QString &a, const QString &b) {
    if (icu::Collator *c = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = c->compare(toIcu(a), toIcu(b), status);
        if (U_SUCCESS(status))
            return int(result);
    }
    return QString::compare(a, b, Qt::CaseInsensitive);
}

bool startsWithLatinLetter(const QString &key) {
    return !key.isEmpty() && key.front() >= u'A' && key.front() <= u'Z';
}

// Longest first: a label that is the start of another must not win.
QStringList longestFirst(QStringList labels) {
    // An empty label would match behind every at sign.
    labels.removeAll(QString());
    std::stable_sort(labels.begin(), labels.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return labels;
}

} // namespace

QString mentionLabel(const ImParticipantItem &participant) {
    if (participant.participantType == u"AI_AGENT") {
        const QString name = participant.displayName.value_or(QString()).trimmed();
        return name.isEmpty() ? kCompanionDefaultName : name;
    }
    // A user's name is trimmed only for the test; the label keeps its outer blanks, unlike an
    // agent's.
    if (const QString name = participant.displayName.value_or(QString()); !name.trimmed().isEmpty())
        return name;
    if (const QString person = participant.personNo.value_or(QString()); !person.isEmpty())
        return person;
    return u"Member"_s;
}

int compareDisplayNames(const QString &a, const QString &b) {
    const QString keyA = sortKeyOf(a);
    const QString keyB = sortKeyOf(b);
    const bool latinA = startsWithLatinLetter(keyA);
    // Decided before collation, which would put digits ahead of letters: "9th" comes after "Zoe".
    if (latinA != startsWithLatinLetter(keyB))
        return latinA ? -1 : 1;
    if (const int byKey = collate(keyA, keyB); byKey != 0)
        return byKey;
    // Equal keys can hide different names: "Li" and "李" both give "LI", and the names themselves
    // then decide. "Anna" and "anna" still compare as 0.
    return collate(a, b);
}

QList<Mentionable> mentionables(const ImParticipantList &participants) {
    QList<Mentionable> out;
    for (const ImParticipantItem &p : participants.participants) {
        if (p.participantId == participants.myParticipantId || p.participantType == u"SYSTEM")
            continue;
        out << Mentionable{p.participantId, mentionLabel(p), p.participantType == u"AI_AGENT"};
    }
    // Stable, so names that compare as equal keep the participant list's order.
    std::stable_sort(out.begin(), out.end(), [](const Mentionable &a, const Mentionable &b) {
        return compareDisplayNames(a.label, b.label) < 0;
    });
    return out;
}

QList<MentionSpan> splitMentions(const QString &text, const QStringList &labels) {
    QList<MentionSpan> out;
    const QStringList ordered = longestFirst(labels);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isAtSign(text.at(i)))
            continue;
        for (const QString &label : ordered) {
            if (QStringView(text).mid(i + 1).startsWith(label)) {
                out << MentionSpan{i, label.size() + 1};
                // Skips the label, so an at sign inside it starts no second mention. In "Hi @Ann
                // Lee" with the label "Ann Lee" the span is {3, 8}, and i goes to 10, the last
                // character.
                i += label.size();
                break;
            }
        }
    }
    return out;
}

std::optional<qsizetype> mentionTrigger(const QString &before, const QString &after) {
    if (after.size() <= before.size())
        return std::nullopt;
    qsizetype prefix = 0;
    while (prefix < before.size() && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may not reach into the prefix. From "@" to "@@" the prefix is 1 and the suffix
    // stays 0, so end is 2; counting the same "@" again would leave no inserted stretch.
    while (suffix < before.size() - prefix
           && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    const qsizetype end = after.size() - suffix; // the inserted stretch is [prefix, end)
    if (end <= prefix || !isAtSign(after.at(end - 1)))
        return std::nullopt;
    return end;
}

ComposerEdit insertMention(const QString &text, qsizetype at, const QString &label) {
    // The at sign is already in the text: "@" with `at` 1 and the label "Ann" gives "@Ann " and
    // cursor 5.
    const QString inserted = label + u' ';
    return {QString(text).insert(at, inserted), at + inserted.size()};
}

std::optional<ComposerEdit> deleteMention(const QString &before, qsizetype cursor, const QStringList &labels) {
    if (cursor < 0 || cursor >= before.size())
        return std::nullopt;
    // The text up to and including the deleted character.
    const QStringView upTo = QStringView(before).left(cursor + 1);
    for (const QString &label : longestFirst(labels)) {
        for (const bool blank : {true, false}) {
            const QString tail = label + (blank ? u" "_s : QString());
            // The extra 1 is room for the at sign, so start is never negative. For "Hi @Ann " with
            // the cursor at 7, the tail "Ann " gives start 3, and removing 5 characters leaves "Hi
            // ".
            if (!upTo.endsWith(tail) || upTo.size() < tail.size() + 1)
                continue;
            const qsizetype start = upTo.size() - tail.size() - 1;
            if (!isAtSign(upTo.at(start)))
                continue;
            return ComposerEdit{QString(before).remove(start, upTo.size() - start), start};
        }
    }
    return std::nullopt;
}

QString applyQuoteMention(const QString &text, const QString &previousLabel, const QString &label) {
    QString out = text;
    if (!previousLabel.isEmpty()) {
        const QString previous = u"@"_s + previousLabel;
        // The blank is part of the match, so a previous "Ann" does not cut into "@Anna hi".
        if (out.startsWith(previous + u' '))
            out.remove(0, previous.size() + 1);
        else if (out == previous)
            out.clear();
    }
    if (label.isEmpty())
        return out;
    const QString mention = u"@"_s + label;
    if (out == mention)
        return out + u' ';
    // Applying the same label twice adds nothing.
    if (out.startsWith(mention + u' '))
        return out;
    return mention + u' ' + out;
}

} // namespace plix
