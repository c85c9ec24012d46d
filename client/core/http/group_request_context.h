#pragma once

#include "core/env/query_params.h"

#include <QtCore/QHash>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace plix {

// What the client last saw of the collaboration groups of one account scope,
// learnt from answers it gets anyway, so writes can name the group's
// membership and runtime generations in X-Plix-Group-Context.
class GroupRequestContext {
public:
    // Records every group found in `resource` (and the conversation, island
    // and message ids that belong to it). A new scope forgets everything first.
    void observe(const QString &scope, const QJsonValue &resource, const QString &userNo);

    // "groupNo:membership:runtime" when the path, body and query of a request
    // refer to exactly one known group of `scope`.
    std::optional<QString> header(const QString &scope, const QString &path, const QJsonValue &body,
                                  const QueryParams &query) const;

private:
    struct Group {
        QString groupNo;
        double membership = 0;
        double runtime = 0;
    };
    class Walk;

    QString scope_;
    QHash<QString, Group> groups_;
    QHash<QString, QString> groupByIdentifier_;
};

std::unique_ptr<GroupRequestContext> createGroupRequestContext();

} // namespace plix
