#pragma once

#include "common/textbuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines held by one multi-line text box. The held text is the model:
// 8-bit bytes, never converted, every line break stored as CR LF. A line is
// the text between two line breaks; one empty piece after the last break is
// not a line, so one final break adds no line and a second adds an empty one.
//
// Every operation is linear in the size of the text it touches; loading a
// file reads it once, in chunks.

class FileReader;

class LineList {
public:
    static constexpr std::size_t kMemoCapacity = 2147483647; // 2^31 - 1 bytes
    static constexpr std::size_t kMaxLineRead = 4096;

    explicit LineList(std::size_t capacity = kMemoCapacity);

    // Number of lines.
    int count() const noexcept;
    // Line i, at most its first 4096 bytes; empty for an index out of range.
    // The view is valid until the list changes.
    std::string_view get(int i) const noexcept;

    // For 0 <= i < count, s becomes line i and the following lines move
    // down; for i == count, s is appended as the new last line, with a line
    // break after it when the text was empty or ended with one and without
    // one otherwise; any other i does nothing. Line breaks inside s are
    // stored as CR LF, and s ends at a NUL. Throws UserError "Text exceeds
    // memo capacity" (changing nothing) when the text would outgrow the box.
    void insert(int i, std::string_view s);
    // The same as insert(i, lines[0]), insert(i + 1, lines[1]), ... done in
    // one splice, so that a run of inserts stays linear. A negative i does
    // nothing at all.
    void insertRun(int i, const std::vector<std::string>& lines);

    // Removes line i and the break after it; when line i is the last line
    // and no break follows it, only its text goes and the break before it
    // stays. An index out of range does nothing.
    void erase(int i);
    void clear() noexcept;

    // Replaces the text with `bytes` up to the first NUL, every CR LF, lone
    // LF and lone CR stored as CR LF. Throws "Text exceeds memo capacity"
    // and keeps the previous text when the result would not fit.
    void setText(std::string_view bytes);
    // The text exactly as held.
    std::string_view text() const noexcept { return mText.view(); }

    // As setText with the file's bytes, read into memory of the list's own;
    // a file whose breaks are all CR LF already is read once and not copied
    // again. A file cut short meanwhile gives the shorter text. Throws
    // UserError "Cannot open file ..." when the file cannot be opened or read or is no regular file
    // (a folder, a FIFO, a device; see openFileForReading), or "Text exceeds memo capacity"; the
    // previous text then stays.
    void loadFromFile(const std::string& path);
    // Writes the text exactly as held through a safe save (see safefile.h).
    void saveToFile(const std::string& path) const;

private:
    void loadRest(FileReader& file, TextBuffer& text);
    void loadRead(TextBuffer& text);
    std::size_t lineEnd(int i) const noexcept;
    void insertOne(int i, const std::string& normalisedLine);
    void splice(std::size_t pos, std::string_view piece, std::size_t insertAt);

    std::size_t mCapacity;
    TextBuffer mText;
    // Offset 0 and the offset after every CR LF. When the text is empty or
    // ends with a break, the last entry starts no line.
    LineStarts mStarts{0};
};
