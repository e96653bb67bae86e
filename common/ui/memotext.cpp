#include "common/ui/memotext.h"

#include "common/cp1250.h"

#include <QPlainTextEdit>
#include <QTextDocument>

QString displayTextFromBytes(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
            text += QLatin1Char('\n');
            ++i;
            continue;
        }
        text += QChar(cp1250ToUnicode(byte));
    }
    return text;
}

std::string bytesFromDisplayText(const QString& documentRawText) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(documentRawText.size()));
    const qsizetype n = documentRawText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = documentRawText.at(i).unicode();
        switch (unit) {
        case u'\r':
            if (i + 1 < n && documentRawText.at(i + 1) == QLatin1Char('\n'))
                ++i;
            bytes += "\r\n";
            break;
        case u'\n':
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator: // Shift+Enter in the box: a break for the user too
            bytes += "\r\n";
            break;
        case u'\0':
            // A NUL would end the text when the list takes it over.
            bytes += '?';
            break;
        default:
            if (QChar::isHighSurrogate(unit) && i + 1 < n &&
                documentRawText.at(i + 1).isLowSurrogate())
                ++i; // one character, so one "?"
            bytes += static_cast<char>(unicodeToCp1250(unit));
        }
    }
    return bytes;
}

LineList readMemo(const QPlainTextEdit& memo) {
    LineList lines;
    lines.setText(bytesFromDisplayText(memo.document()->toRawText()));
    return lines;
}

void writeMemo(QPlainTextEdit& memo, const LineList& lines) {
    memo.setPlainText(displayTextFromBytes(lines.text()));
}
