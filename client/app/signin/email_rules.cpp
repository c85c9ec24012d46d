/*
 * Normalizes an email address and checks its shape on the normalized form.
 */
#include "app/signin/email_rules.h"

#include "core/text/trim.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix::app {

QString normalizeEmail(const QString &email) {
    return trim(email).toLower();
}

bool isValidEmail(const QString &email) {
    static const QRegularExpression pattern(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"_s);
    return pattern.match(normalizeEmail(email)).hasMatch();
}

} // namespace plix::app
