/*
 * Tests the reaction catalog at three levels: whether one option is usable, how a fetched catalog
 * merges with the types known earlier, and how the store loads, retries and saves the result. The
 * merge keeps two lists, types for what can be offered now and knownTypes, which also holds types
 * that left the catalog. The store test runs in a fixed order, since each step builds on the
 * clock, the fetch count and the directory left by the one before.
 */
#include "core/reactions/reaction_catalog.h"
#include "core/reactions/reaction_catalog_store.h"

#include "core/storage/memory_key_value_store.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// A valid option by default, so a test that changes one field knows that field caused the refusal.
ImReactionOption unicode(const QString &id, const QString &label, QStringList aliases = {}) {
    return {.id = id, .renderType = u"unicode"_s, .label = label, .description = {}, .emoji = u"\u2764"_s,
            .aliases = std::move(aliases)};
}

QStringList idsOf(const QList<ImReactionOption> &options) {
    QStringList out;
    for (const auto &option : options)
        out << option.id;
    return out;
}

// Each row changes a valid heart option. An image needs an https address and no emoji; the http
// row still has its emoji and is refused all the same, so the emoji is no fallback. An id may have
// 64 characters but not 65.
TEST(ReactionCatalog, OnlyUsableOptionsAreKept) {
    const auto with = [](auto change) {
        ImReactionOption option = unicode(u"heart"_s, u"heart"_s);
        change(option);
        return option;
    };
    const struct {
        const char *name;
        ImReactionOption option;
        bool usable;
    } cases[] = {
        {"unicode", unicode(u"heart_2"_s, u"heart"_s), true},
        {"image over https",
         with([](auto &o) { o.renderType = u"image"_s, o.emoji.reset(), o.assetUrl = u"https://cdn.tld/h.png"_s; }), true},
        {"image over http", with([](auto &o) { o.renderType = u"image"_s, o.assetUrl = u"http://cdn.tld/h.png"_s; }), false},
        {"blank emoji", with([](auto &o) { o.emoji = u" \t"_s; }), false},
        {"no emoji", with([](auto &o) { o.emoji.reset(); }), false},
        {"other render type", with([](auto &o) { o.renderType = u"lottie"_s; }), false},
        {"upper-case id", with([](auto &o) { o.id = u"Heart"_s; }), false},
        {"id of 65", with([](auto &o) { o.id = QString(65, u'a'); }), false},
        {"id of 64", with([](auto &o) { o.id = QString(64, u'a'); }), true},
        {"label with a space", with([](auto &o) { o.label = u"red heart"_s; }), false},
        {"bad localized label", with([](auto &o) { o.labelUs = u"Heart!"_s; }), false},
        {"33 aliases", with([](auto &o) { o.aliases = QStringList(33, u"x"_s); }), false},
        {"bad alias", with([](auto &o) { o.aliases = {u"ok"_s, u""_s}; }), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isUsableReactionOption(c.option), c.usable) << c.name;
}

// Ids, labels and aliases of different types share one set of names. In the last row "b" is an
// alias of a and also the id and label of b, so it could mean either. One clash rejects the whole
// catalog by throwing.
TEST(ReactionCatalog, ConflictingCatalogsAreRefusedWhole) {
    const struct {
        const char *name;
        QList<ImReactionOption> types;
    } cases[] = {
        {"one id twice", {unicode(u"a"_s, u"a"_s), unicode(u"a"_s, u"b"_s)}},
        {"one alias for two ids", {unicode(u"a"_s, u"a"_s, {u"love"_s}), unicode(u"b"_s, u"b"_s, {u"love"_s})}},
        {"a label that is another's alias", {unicode(u"a"_s, u"a"_s, {u"b"_s}), unicode(u"b"_s, u"b"_s)}},
    };
    for (const auto &c : cases)
        EXPECT_THROW(applyReactionCatalog({.enabled = true, .types = c.types}, {}), InvalidReactionCatalogError) << c.name;
}

// The current catalog wins each clash with earlier types. The new joy replaces the old joy and
// claims "happy", so old loses that alias and keeps "legacy".
TEST(ReactionCatalog, KnownTypesKeepWhatLeftTheCatalogButOfferOnlyTheCatalog) {
    const QList<ImReactionOption> earlier{unicode(u"old"_s, u"old"_s, {u"happy"_s, u"legacy"_s}),
                                          unicode(u"joy"_s, u"joy_old"_s), unicode(u"smile"_s, u"smile"_s)};
    const auto directory =
        applyReactionCatalog({.enabled = true, .types = {unicode(u"joy"_s, u"joy"_s, {u"happy"_s, u"smile"_s})}}, earlier);
    EXPECT_EQ(idsOf(directory.types), QStringList{u"joy"_s});
    // "smile" is a name in the catalog now, so the old type of that id goes.
    EXPECT_EQ(idsOf(directory.knownTypes), (QStringList{u"joy"_s, u"old"_s}));
    EXPECT_EQ(directory.knownTypes[1].aliases, QStringList{u"legacy"_s});
    EXPECT_EQ(findReactionType(directory, u"old")->id, u"old"_s);

    // A disabled catalog offers nothing, but its types stay known, so they can still be looked up.
    const auto disabled = applyReactionCatalog({.enabled = false, .types = {unicode(u"joy"_s, u"joy"_s)}}, {});
    EXPECT_TRUE(disabled.types.isEmpty());
    EXPECT_EQ(idsOf(disabled.knownTypes), QStringList{u"joy"_s});
}

TEST(ReactionCatalogStore, StoredCopyFirstThenTheServiceOnceAndRetriesNoSoonerThanThirtySeconds) {
    ManualClock clock;
    MemoryKeyValueStore storage;
    QString environment = u"prod"_s;
    int fetches = 0;
    bool failing = true;
    ImReactionCatalog served{.enabled = true, .types = {unicode(u"fire"_s, u"fire"_s)}};
    // Stored before the store exists, as if left by an earlier run. The key ends in the
    // environment name, so each environment has its own copy.
    test::await(storage.set(u"@plix/reaction_catalog_v1:prod"_s,
                            QString::fromUtf8(QJsonDocument(writeStoredReactionDirectory(
                                                                {.enabled = true, .types = {unicode(u"kept"_s, u"kept"_s)}},
                                                                {unicode(u"kept"_s, u"kept"_s)})
                                                                .toObject())
                                                  .toJson())));
    // The callbacks capture by reference, so changing environment, failing or served later takes
    // effect at the next call.
    ReactionCatalogStore store({.storage = &storage,
                                .clock = &clock,
                                .environment = [&] { return environment; },
                                .fetch = [&](AbortSignal) -> QCoro::Task<ImReactionCatalog> {
                                    ++fetches;
                                    if (failing)
                                        throw Error(u"NetworkError"_s, u"down"_s);
                                    co_return ImReactionCatalog(served); // a copy: co_return moves lvalues
                                }});
    // The first call fetches once and fails, leaving the stored "kept" type on offer.
    test::await(store.ensure());
    EXPECT_EQ(idsOf(store.directory().types), QStringList{u"kept"_s}) << "the stored copy stands after a failure";
    // One millisecond short of the retry delay no fetch is made and the count stays at 1; the next
    // millisecond allows the second.
    clock.advance(kReactionCatalogRetryMs - 1);
    test::await(store.ensure());
    EXPECT_EQ(fetches, 1);
    failing = false;
    clock.advance(1);
    test::await(store.ensure());
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(idsOf(store.directory().types), QStringList{u"fire"_s});
    // "kept" is not in the fetched catalog, so it is no longer offered but remains known, listed
    // after the current types.
    EXPECT_EQ(idsOf(store.directory().knownTypes), (QStringList{u"fire"_s, u"kept"_s}));
    test::await(store.ensure());
    EXPECT_EQ(fetches, 2) << "once per run";

    // The new environment starts without a stored copy, and the served catalog now has "fire"
    // twice. It is refused whole, so the directory stays empty instead of showing the other
    // environment's types.
    environment = u"dev"_s;
    served.types.append(unicode(u"fire"_s, u"dup"_s));
    test::await(store.ensure());
    EXPECT_EQ(idsOf(store.directory().types), QStringList()) << "an invalid catalog changes nothing";
    // Switching back needs no ensure(): the earlier directory is still held for this environment.
    environment = u"prod"_s;
    EXPECT_EQ(idsOf(store.directory().types), QStringList{u"fire"_s});
    // The saved copy must include the merged known types, or "kept" would be forgotten at the next
    // start.
    const auto stored = test::await(storage.get(u"@plix/reaction_catalog_v1:prod"_s));
    ASSERT_TRUE(stored);
    EXPECT_EQ(idsOf(readStoredReactionDirectory(QJsonDocument::fromJson(stored->toUtf8()).object()).knownTypes),
              (QStringList{u"fire"_s, u"kept"_s}));
}

} // namespace
} // namespace plix
