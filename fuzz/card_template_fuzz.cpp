// Any bytes as an attached card, a template, a card state and the actions
// laid over it: hostile input is refused with a reason, never a crash, a
// sanitizer report or a hang, and whatever resolves stays within the limits.
#include "core/cards/card_actions.h"
#include "core/cards/card_state.h"
#include "core/cards/card_template.h"
#include "core/cards/card_wire.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cstddef>
#include <cstdint>

using namespace plix;

namespace {

// A render tree holds no reference, no more nodes than the limit and no
// deeper branch.
void checkTree(const QJsonValue &value, int depth, int &nodes) {
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            checkTree(item, depth, nodes);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    if (object.contains(QStringLiteral("$")))
        __builtin_trap();
    const bool isNode = object.value(QStringLiteral("t")).isString();
    if (isNode && (++nodes > kCardMaxNodes || depth > kCardMaxDepth))
        __builtin_trap();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QStringLiteral("children"))
            checkTree(it.value(), depth + 1, nodes);
    }
}

void checkResolution(const CardResolution &resolution) {
    if (resolution.failure && resolution.tree)
        __builtin_trap();
    if (!resolution.tree)
        return;
    int nodes = 0;
    checkTree(resolution.tree->root, 1, nodes);
    (void)cardNavigationPath(resolution.tree->root.value(QStringLiteral("press")).toObject(), QStringLiteral("c1"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject input = document.object();
    checkResolution(resolveAttachedCard(input));
    checkResolution(resolveCardTree(input.value(QStringLiteral("template")), input.value(QStringLiteral("data"))));
    checkResolution(resolveCardTree(input.value(QStringLiteral("template")), input.value(QStringLiteral("data")),
                                    kCardCatalogVersion, true));
    checkResolution(resolveCardTree(input, QJsonObject()));
    (void)checkCardTemplateStructure(input.value(QStringLiteral("root")));

    // The card as state: merged, then shown under the input's actions.
    CardStateEntry entry;
    (void)mergeCardState(entry, input, {1, 0}, 0, CardMergeKind::Read);
    (void)mergeCardState(entry, input, {2, 1}, 0, CardMergeKind::Action);
    quint64 id = 0;
    for (const QJsonValue &action : input.value(QStringLiteral("actions")).toArray()) {
        const QJsonObject resolved = action.toObject();
        (void)checkResolvedCardAction(resolved);
        (void)cardNavigationPath(resolved, QStringLiteral("c1"));
        (void)cardActionTarget(resolved, QStringLiteral("c1"), QStringLiteral("m1"));
        entry.optimistic.append({++id, resolved, QStringLiteral("headline")});
    }
    if (const auto shown = displayedCard(entry))
        checkResolution(resolveAttachedCard(*shown));
    return 0;
}
