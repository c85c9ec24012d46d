#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <cstdio>

namespace plix::cli {

// Where the tool writes: results to standard output (one JSON value per line
// with --json), notes and failures to standard error. Every line is flushed
// as it is written, so a reader of a pipe sees events as they happen.
class CliOutput {
public:
    CliOutput(bool json, bool quiet, std::FILE *out = stdout, std::FILE *err = stderr);

    bool json() const { return json_; }

    // One result line; in text mode, with control characters replaced.
    void line(const QString &text);
    // The tool's own text (help, version) as it stands, lines and all.
    void text(const QString &text);
    // One JSON value on one line, invisible controls escaped.
    void object(const QJsonObject &value);
    // A progress note for a person at the terminal; none with --quiet.
    void note(const QString &text);
    // A failure, always shown.
    void error(const QString &text);

private:
    bool json_;
    bool quiet_;
    std::FILE *out_;
    std::FILE *err_;
};

// Text from the service made safe for a terminal: controls (escape sequences
// included), direction overrides and isolates, zero-width characters and
// line or paragraph separators become U+FFFD, so a title or preview cannot
// move the cursor, retitle the window, reorder or hide other output.
QString terminalSafe(const QString &text);

// Compact JSON text with those same characters written as \uXXXX escapes:
// the same value, and nothing a terminal would act on.
QByteArray jsonSafe(const QByteArray &json);

} // namespace plix::cli
