#pragma once

// Lets GoogleTest print Qt strings as text in failure messages instead of as
// arrays of 2-byte objects. Include it in test files that compare QStrings.

#include <QtCore/QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}
