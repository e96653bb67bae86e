#pragma once

#include "common/linelist.h"

#include <QString>
#include <string>
#include <string_view>

class QPlainTextEdit;

// The lossless mapping between the 8-bit text of a box's LineList and what
// the box shows: bytes are shown as Windows-1250, its five unassigned bytes
// as the matching U+0080..U+009F characters, so every byte 0x01..0xFF
// survives load -> display -> save. A typed character Windows-1250 cannot
// hold is stored as "?".
QString displayTextFromBytes(std::string_view bytes);             // CR LF -> one block break
std::string bytesFromDisplayText(const QString& documentRawText); // U+2029 / \n -> CR LF

// Reads the box's current text (QTextDocument::toRawText, so U+00A0 stays).
LineList readMemo(const QPlainTextEdit& memo);
// Replaces the box's text with the list's, once.
void writeMemo(QPlainTextEdit& memo, const LineList& lines);
