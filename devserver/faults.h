#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace plix::devserver {

// A fault the tests inject for requests whose path starts with `pathPrefix`
// (and, when set, whose method matches): a delay, an error answer instead of
// the real one, a real answer that is committed and then lost, or a read
// held on its worker (snapshot taken) until the tests let it go.
struct Fault {
    QString pathPrefix;
    QByteArray method;           // empty: any
    qint64 delayMs = 0;
    int httpStatus = 0;          // 0: run the real handler
    int code = 0;
    QString message;
    bool dropAfterCommit = false;
    bool holdOnWorker = false;   // read routes only; others ignore it
    int times = -1;              // matches left; -1: unlimited
};

class FaultTable {
public:
    // Reads a fault from the control body; throws ApiError 400.
    static Fault fromJson(const QJsonObject &body);

    void add(Fault fault) { faults_.push_back(std::move(fault)); }
    void clear() { faults_.clear(); }
    // The first matching fault, counted as used.
    std::optional<Fault> take(const QByteArray &method, const QString &path);

private:
    std::vector<Fault> faults_;
};

} // namespace plix::devserver
