#include "common/linelist.h"

#include "common/bytesearch.h"
#include "common/fileerror.h"
#include "common/filereader.h"
#include "common/safefile.h"
#include "common/usererror.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Appends bytes that hold no NUL to a text, storing every break as CR LF and
// recording the offset after each break. `skipLf` carries a CR that ended
// the previous piece: an LF that starts this piece belongs to it.
void appendNormalised(TextBuffer& text, LineStarts& starts, const char* p, const char* e,
                      bool& skipLf) {
    BreakFinder breaks(e);
    while (p < e) {
        if (skipLf) {
            skipLf = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        const char* q = breaks.next(p);
        text.append(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (q == e)
            break;
        text.append("\r\n");
        starts.push_back(static_cast<std::uint32_t>(text.size()));
        p = q + 1;
        if (*q == '\r') {
            if (p == e)
                skipLf = true;
            else if (*p == '\n')
                ++p;
        }
    }
}

// Settles bytes that were just placed at the end of the text: cuts at a NUL
// and normalises the breaks. Text whose breaks are all CR LF already (the
// usual case) stays where it was read and is only indexed.
class Loader {
public:
    Loader(TextBuffer& text, LineStarts& starts)
        : mText(text)
        , mStarts(starts) {}

    // Settles [from, size). Returns false once a NUL has ended the text.
    bool settle(std::size_t from) {
        if (from == mText.size())
            return true;
        const std::size_t startsBefore = mStarts.size();
        std::size_t end = mText.size();
        if (fastPath(from, end)) {
            mSkipLf = false;
        } else {
            mStarts.resize(startsBefore);
            const char* base = mText.data();
            if (const void* nul = std::memchr(base + from, '\0', end - from)) {
                end = static_cast<std::size_t>(static_cast<const char*>(nul) - base);
                mEnded = true;
            }
            mSide.assign(base + from, end - from);
            mText.truncate(from);
            appendNormalised(mText, mStarts, mSide.data(), mSide.data() + mSide.size(), mSkipLf);
            return !mEnded;
        }
        if (end < mText.size()) {
            mText.truncate(end);
            mEnded = true;
        }
        return !mEnded;
    }

    // For a whole text: true when its breaks need no rewriting up to its
    // first NUL, to which `end` is then moved; the index is then complete.
    bool allCrLf(std::size_t& end) { return fastPath(0, end); }

private:
    // One pass over [from, end), eight bytes at a time: true when every LF
    // there follows a CR there and every CR is followed by an LF there (the
    // break offsets then go to the index). A NUL ends the text: `end` is
    // moved to it.
    bool fastPath(std::size_t from, std::size_t& end) {
        if (mSkipLf && mText.data()[from] == '\n')
            return false;
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
        // True when some byte of the word is below 0x0E, which NUL, LF and
        // CR all are: one test instead of three, and a tab only costs a
        // look at its eight bytes.
        auto hasControl = [](std::uint64_t word) {
            return ((word - 0x0E * kOnes) & ~word & kHigh) != 0;
        };
        const char* base = mText.data();
        std::size_t pos = from;
        auto checkByte = [&](std::size_t at) -> int { // 1 fine, 0 slow path, -1 NUL
            const char c = base[at];
            if (c == '\r')
                return at + 1 < end && base[at + 1] == '\n' ? 1 : 0;
            if (c == '\n') {
                if (at == from || base[at - 1] != '\r')
                    return 0;
                mStarts.push_back(static_cast<std::uint32_t>(at + 1));
                return 1;
            }
            return c == '\0' ? -1 : 1;
        };
        pos = crLfBlocks(base, pos, end, mStarts);
        if (pos == kNotCrLf)
            return false;
        while (pos < end) {
            if (pos + 8 <= end) {
                std::uint64_t word;
                std::memcpy(&word, base + pos, 8);
                if (!hasControl(word)) {
                    pos += 8;
                    continue;
                }
            }
            const std::size_t stop = std::min(pos + 8, end);
            for (; pos < stop; ++pos) {
                const int verdict = checkByte(pos);
                if (verdict == 0)
                    return false;
                if (verdict < 0) {
                    end = pos;
                    return true;
                }
            }
        }
        return true;
    }

    TextBuffer& mText;
    LineStarts& mStarts;
    std::string mSide;
    bool mSkipLf = false;
    bool mEnded = false;
};

// One line to insert, stored as a load would store it; sets `breaks` when
// it holds line breaks of its own.
std::string normaliseLine(const std::string& line, bool& breaks) {
    const std::size_t nul = line.find('\0');
    const std::string_view bytes = std::string_view(line).substr(0, nul);
    if (bytes.find_first_of("\r\n") == std::string_view::npos)
        return std::string(bytes);
    breaks = true;
    TextBuffer text;
    LineStarts ignored;
    bool skipLf = false;
    appendNormalised(text, ignored, bytes.data(), bytes.data() + bytes.size(), skipLf);
    return std::string(text.view());
}

[[noreturn]] void throwCapacity() {
    throw UserError(kMemoCapacityError);
}

bool endsWithBreak(std::string_view text) {
    return text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n';
}

} // namespace

LineList::LineList(std::size_t capacity)
    : mCapacity(std::min(capacity, kMemoCapacity)) {}

int LineList::count() const noexcept {
    const bool openEnd = mText.empty() || endsWithBreak(mText.view());
    return static_cast<int>(mStarts.size()) - (openEnd ? 1 : 0);
}

std::size_t LineList::lineEnd(int i) const noexcept {
    const auto next = static_cast<std::size_t>(i) + 1;
    return next < mStarts.size() ? mStarts[next] - 2 : mText.size();
}

std::string_view LineList::get(int i) const noexcept {
    if (i < 0 || i >= count())
        return {};
    const std::size_t begin = mStarts[static_cast<std::size_t>(i)];
    const std::size_t length = std::min(lineEnd(i) - begin, kMaxLineRead);
    return mText.view().substr(begin, length);
}

void LineList::insert(int i, std::string_view s) {
    insertRun(i, {std::string(s)});
}

void LineList::insertRun(int i, const std::vector<std::string>& lines) {
    if (i < 0 || i > count() || lines.empty())
        return;

    // Each line normalised as a load would store it.
    std::vector<std::string> normalised(lines.size());
    std::size_t added = 0;
    bool breaksInside = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        normalised[k] = normaliseLine(lines[k], breaksInside);
        added += normalised[k].size() + 2;
    }
    if (mText.size() + added > mCapacity)
        throwCapacity();

    if (i < count() && !breaksInside) {
        // Before an existing line every insert lands in front of it: one splice.
        std::string joined;
        joined.reserve(added);
        for (const std::string& line : normalised)
            joined.append(line).append("\r\n", 2);
        splice(mStarts[static_cast<std::size_t>(i)], joined, static_cast<std::size_t>(i) + 1);
        return;
    }
    // Appending follows the rule line by line: an empty line appended to a
    // text without a final break adds only that break, so a later index may
    // then lie past the end. Each step is an append, so the run stays linear.
    for (std::size_t k = 0; k < normalised.size(); ++k)
        insertOne(i + static_cast<int>(k), normalised[k]);
}

void LineList::insertOne(int i, const std::string& line) {
    const int n = count();
    if (i < 0 || i > n)
        return;
    if (i < n) {
        splice(mStarts[static_cast<std::size_t>(i)], line + "\r\n",
               static_cast<std::size_t>(i) + 1);
    } else if (mText.empty() || endsWithBreak(mText.view())) {
        splice(mText.size(), line + "\r\n", mStarts.size());
    } else {
        splice(mText.size(), "\r\n" + line, mStarts.size());
    }
}

// Inserts `piece` (normalised) at byte `pos`; its break offsets go into the
// index before entry `insertAt`, and every later entry moves by its size.
void LineList::splice(std::size_t pos, std::string_view piece, std::size_t insertAt) {
    std::vector<std::uint32_t> added;
    for (std::size_t k = 0; k + 1 < piece.size(); ++k) {
        if (piece[k] == '\r' && piece[k + 1] == '\n')
            added.push_back(static_cast<std::uint32_t>(pos + k + 2));
    }
    mText.insert(pos, piece);
    insertAt = std::min(insertAt, mStarts.size());
    for (std::size_t k = insertAt; k < mStarts.size(); ++k)
        mStarts[k] += static_cast<std::uint32_t>(piece.size());
    mStarts.insert(mStarts.begin() + static_cast<std::ptrdiff_t>(insertAt), added.begin(),
                   added.end());
}

void LineList::erase(int i) {
    if (i < 0 || i >= count())
        return;
    const auto index = static_cast<std::size_t>(i);
    const std::size_t begin = mStarts[index];
    if (index + 1 < mStarts.size()) {
        const std::size_t removed = mStarts[index + 1] - begin;
        mText.erase(begin, removed);
        mStarts.erase(mStarts.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        for (std::size_t k = index + 1; k < mStarts.size(); ++k)
            mStarts[k] -= static_cast<std::uint32_t>(removed);
    } else {
        // The last line without a break after it: the break before it stays.
        mText.truncate(begin);
    }
}

void LineList::clear() noexcept {
    mText.clear();
    mStarts.assign(1, 0);
}

void LineList::setText(std::string_view bytes) {
    TextBuffer text;
    LineStarts starts{0};
    text.reserve(bytes.size() + bytes.size() / 64 + 16);
    Loader loader(text, starts);
    for (std::size_t at = 0; at < bytes.size(); at += FileReader::kChunk) {
        const std::size_t n = std::min(FileReader::kChunk, bytes.size() - at);
        const std::size_t from = text.size();
        text.append(bytes.substr(at, n));
        const bool more = loader.settle(from);
        if (text.size() > mCapacity)
            throwCapacity();
        if (!more)
            break;
    }
    mText.swap(text);
    mStarts.swap(starts);
}

// The file is read into memory of its own, never mapped as the text: pages
// of a mapping that another program cuts short become unreadable (SIGBUS)
// for as long as the text lives, and the text lives on in the boxes it is
// copied into. A read gives the bytes the file had, or fewer when it
// shrinks meanwhile. (A read lease would hold the other program off only
// while we hold it and only for the file's owner; a SIGBUS handler would
// have to guard every reader of the text, Qt's included.)
void LineList::loadFromFile(const std::string& path) {
    FileReader file(path);
    // Past the capacity nothing more needs a look: the text either ended at
    // a NUL before it or does not fit.
    const std::uint64_t known = file.size();
    if (known > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(known, mCapacity + 1));
        TextBuffer text;
        char* into = text.spare(want);
        std::size_t have = 0;
        while (have < want) {
            const std::size_t got = file.read(into + have, want - have);
            if (got == 0)
                break; // cut short since it was opened
            have += got;
        }
        text.commit(have);
        if (have == want && known <= mCapacity) {
            // Whatever it has grown by since it was opened comes too.
            loadRest(file, text);
            return;
        }
        return loadRead(text);
    }

    // A file whose size the system does not know ahead: read in chunks.
    TextBuffer text;
    loadRest(file, text);
}

// Reads the rest of `file` after the `text` read so far, in chunks, and
// takes the whole as the text.
void LineList::loadRest(FileReader& file, TextBuffer& text) {
    for (;;) {
        char* into = text.spare(FileReader::kChunk);
        const std::size_t got = file.read(into, FileReader::kChunk);
        if (got == 0)
            break;
        text.commit(got);
        if (text.size() > mCapacity + 1) {
            text.truncate(mCapacity + 1);
            break;
        }
    }
    loadRead(text);
}

// The text stays as read when its breaks are all CR LF: nothing is copied
// again. Otherwise the breaks are rewritten into memory of its own, as
// setText does.
void LineList::loadRead(TextBuffer& text) {
    std::size_t end = text.size();
    LineStarts starts{0};
    starts.reserve(end / 32 + 1);
    if (!Loader(text, starts).allCrLf(end))
        return setText(text.view());
    if (end > mCapacity)
        throwCapacity();
    text.truncate(end);
    mText.swap(text);
    mStarts.swap(starts);
}

void LineList::saveToFile(const std::string& path) const {
    saveFileSafely(path, mText.view());
}
