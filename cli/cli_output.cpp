/*
 * Formats what the tool prints and filters it by destination: line(), note() and error() go
 * through terminalSafe(), object() through jsonSafe(), and text() is written unfiltered. Both
 * filters walk the UTF-16 text by code point and share isInvisibleControl() as their test; one
 * replaces what it finds, the other escapes it so the value survives.
 */
#include "cli/cli_output.h"

#include "core/text/invisible_controls.h"

#include <QtCore/QJsonDocument>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

void writeLine(std::FILE *stream, const QByteArray &bytes) {
    // The explicit length writes the bytes whole, even if they contain a NUL.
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

void CliOutput::text(const QString &text) {
    writeLine(out_, text.toUtf8());
}

void CliOutput::object(const QJsonObject &value) {
    writeLine(out_, jsonSafe(QJsonDocument(value).toJson(QJsonDocument::Compact)));
}

void CliOutput::note(const QString &text) {
    if (!quiet_)
        writeLine(err_, terminalSafe(text).toUtf8());
}

void CliOutput::error(const QString &text) {
    writeLine(err_, (u"plix-cli: "_s + terminalSafe(text)).toUtf8());
}

QString terminalSafe(const QString &text) {
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tab and line breaks too: they would break the columns and the lines.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Neither half of a pair tells what the character is, so it is decoded first; an
            // invisible one becomes a single U+FFFD, one unit shorter than the input.
            const char32_t codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            if (isInvisibleControl(codePoint))
                safe.append(QChar(QChar::ReplacementCharacter));
            else
                safe.append(QStringView(text).mid(i, 2));
            ++i;
        } else {
            // An unpaired surrogate also lands here and is tested by its own value.
            safe.append(isInvisibleControl(text[i].unicode()) ? QChar(QChar::ReplacementCharacter) : text[i]);
        }
    }
    return safe;
}

QByteArray jsonSafe(const QByteArray &json) {
    // Outside strings JSON text is plain ASCII, so every such character is
    // inside a string, where its escape means the same.
    const QString text = QString::fromUtf8(json);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const qsizetype units = pair ? 2 : 1;
        if (isInvisibleControl(codePoint)) {
            for (qsizetype k = 0; k < units; ++k)
                out += u"\\u"_s + QString::number(text[i + k].unicode(), 16).rightJustified(4, u'0');
        } else {
            out += QStringView(text).mid(i, units);
        }
        // The loop adds the remaining one, so a pair advances by two.
        i += units - 1;
    }
    return out.toUtf8();
}

} // namespace plix::cli
