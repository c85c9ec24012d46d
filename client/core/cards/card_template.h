#pragma once

// Card templates: the checks a template passes before anything is built from
// it, and the resolution of template plus data into a render tree.
//
// A render tree is plain JSON the renderer walks: every node has `t` and its
// resolved fields (texts are strings, flags booleans, actions resolved
// `{type, args}`), containers have `children`. Nothing in it is a reference.

#include "core/cards/card_failure.h"
#include "core/cards/card_limits.h"

#include <QtCore/QJsonObject>

#include <functional>
#include <optional>

namespace plix {

// Says whether a resolved action may be offered; a refused press is dropped,
// a refused switch or button is not drawn.
using CardActionFilter = std::function<bool(const QJsonObject &action)>;

struct CardTree {
    QJsonObject root;
    // {style, summary, detail, collapsed}; empty when the template has no shell.
    QJsonObject shell;
};

// A failure, a tree, or neither (the card has nothing to render).
struct CardResolution {
    std::optional<CardFailure> failure;
    std::optional<CardTree> tree;

    bool ok() const { return !failure; }
};

// The structural pass over a template root: node and child counts, depth,
// component names and the length of literal texts.
std::optional<CardFailure> checkCardTemplateStructure(const QJsonValue &root);

// Everything that can be said of a template without data: object, catalog,
// structure, then the schema of every field.
std::optional<CardFailure> checkCardTemplate(const QJsonValue &cardTemplate, int catalog = kCardCatalogVersion);

// In preview mode presses, switches and buttons are left out.
CardResolution resolveCardTree(const QJsonValue &cardTemplate, const QJsonValue &data,
                               int catalog = kCardCatalogVersion, bool previewOnly = false,
                               const CardActionFilter &filter = {});

// The `attachedCard` of a message: full, deferred (data null) or hidden.
CardResolution resolveAttachedCard(const QJsonValue &card, int catalog = kCardCatalogVersion,
                                   const CardActionFilter &filter = {});

// Whether a text fits the card text limit (UTF-16 units and code points).
bool fitsCardTextLimit(const QString &text);

} // namespace plix
