#include "common/ui/memotext.h"

#include "common/cp1250.h"

#include <QPlainTextEdit>
#include <QTextDocument>

// The mapping itself is the core's (common/cp1250.h); these two only move
// the code units between it and QString.
QString displayTextFromBytes(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    text.truncate(static_cast<qsizetype>(
        cp1250ToDisplayText(bytes, reinterpret_cast<char16_t*>(text.data()))));
    return text;
}

std::string bytesFromDisplayText(const QString& documentRawText) {
    return cp1250FromDisplayText(
        {QStringView(documentRawText).utf16(), static_cast<std::size_t>(documentRawText.size())});
}

LineList readMemo(const QPlainTextEdit& memo) {
    LineList lines;
    lines.setText(bytesFromDisplayText(memo.document()->toRawText()));
    return lines;
}

void writeMemo(QPlainTextEdit& memo, const LineList& lines) {
    memo.setPlainText(displayTextFromBytes(lines.text()));
}
