#pragma once

#include <QtCore/QStringList>

namespace plix::devserver {

// The service's word on links in messages. A host on the deny list (or under
// one) is refused; with an allow list, only hosts on it are allowed.
class LinkCheck {
public:
    bool allows(const QString &url) const;
    void configure(QStringList allow, QStringList deny);

private:
    QStringList allow_;
    QStringList deny_{QStringLiteral("blocked.test")};
};

} // namespace plix::devserver
