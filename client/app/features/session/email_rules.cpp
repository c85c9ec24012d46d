#include "app/features/session/email_rules.h"

#include "core/session/sign_in_rules.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::app {

bool isValidEmail(const QString &email) {
    static const QRegularExpression pattern(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s);
    return pattern.match(normalizeEmail(email)).hasMatch();
}

} // namespace plix::app
