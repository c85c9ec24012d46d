/*
 * Sends results to one stream and notes and errors to another, each through a helper that adds the
 * newline and flushes. Text passes through terminalSafe() first, except for the tool's own text
 * and JSON.
 */
#include "cli/cli_output.h"

#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

void writeLine(std::FILE *stream, const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

CliOutput::CliOutput(bool json, bool quiet, std::FILE *out, std::FILE *err)
    : json_(json), quiet_(quiet), out_(out), err_(err) {}

void CliOutput::line(const QString &text) {
    writeLine(out_, terminalSafe(text).toUtf8());
}

// Not filtered, because terminalSafe() would also replace the line breaks that help needs.
void CliOutput::text(const QString &text) {
    writeLine(out_, text.toUtf8());
}

void CliOutput::object(const QJsonObject &value) {
    // The compact form has no line breaks, which keeps one value to a line.
    writeLine(out_, QJsonDocument(value).toJson(QJsonDocument::Compact));
}

void CliOutput::note(const QString &text) {
    if (!quiet_)
        writeLine(err_, terminalSafe(text).toUtf8());
}

void CliOutput::error(const QString &text) {
    writeLine(err_, (u"plix-cli: "_s + terminalSafe(text)).toUtf8());
}

QString terminalSafe(const QString &text) {
    QString safe = text;
    for (QChar &c : safe) {
        // Swaps one unit for one, so the length stays: 0x1b is replaced, while 0xe9 (é) passes.
        const char16_t u = c.unicode();
        // C0 (tab included: it would break the columns), DEL and C1.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            c = QChar(QChar::ReplacementCharacter);
    }
    return safe;
}

} // namespace plix::cli
