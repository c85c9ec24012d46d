#pragma once

#include <QtCore/QString>

namespace plix {

// `text` with secrets and personal data masked, for anything that is logged:
// bearer tokens and JWT-shaped strings; values of token, one-time code,
// password, phone and e-mail fields in JSON ("otp": "...") and in query or
// form strings (otp=...&code=...); phone numbers written with "+" or in
// dashed form; e-mail addresses. A JSON "code" is masked only when it is a
// string, so numeric result codes of the service stay readable. Ordinary
// numbers (counts, ids, timestamps) are kept.
QString redactSecrets(const QString &text);

} // namespace plix
