#include "common/linelist.h"

#include "common/fileerror.h"
#include "common/safefile.h"
#include "common/usererror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Appends bytes to a text, storing every break as CR LF and recording the
// offset after each break. Keeps the state needed between chunks: a CR that
// ended one chunk swallows an LF that starts the next.
class BreakNormaliser {
public:
    BreakNormaliser(std::string& text, std::vector<std::uint32_t>& starts)
        : mText(text), mStarts(starts) {}

    // Returns false once a NUL has ended the text.
    bool append(const char* p, const char* e)
    {
        if (const void* nul = std::memchr(p, '\0', static_cast<std::size_t>(e - p))) {
            e = static_cast<const char*>(nul);
            mEnded = true;
        }
        const char* nextCr = nullptr;
        const char* nextLf = nullptr;
        while (p < e) {
            if (mSkipLf) {
                mSkipLf = false;
                if (*p == '\n') {
                    ++p;
                    continue;
                }
            }
            if (nextCr < p)
                nextCr = find(p, e, '\r');
            if (nextLf < p)
                nextLf = find(p, e, '\n');
            const char* q = std::min(nextCr, nextLf);
            mText.append(p, static_cast<std::size_t>(q - p));
            if (q == e)
                break;
            mText.append("\r\n", 2);
            mStarts.push_back(static_cast<std::uint32_t>(mText.size()));
            p = q + 1;
            if (*q == '\r') {
                if (p == e)
                    mSkipLf = true;
                else if (*p == '\n')
                    ++p;
            }
        }
        return !mEnded;
    }

private:
    static const char* find(const char* p, const char* e, char c)
    {
        const void* hit = std::memchr(p, c, static_cast<std::size_t>(e - p));
        return hit ? static_cast<const char*>(hit) : e;
    }

    std::string& mText;
    std::vector<std::uint32_t>& mStarts;
    bool mSkipLf = false;
    bool mEnded = false;
};

[[noreturn]] void throwCapacity()
{
    throw UserError(kMemoCapacityError);
}

bool endsWithBreak(const std::string& text)
{
    return text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n';
}

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

} // namespace

LineList::LineList(std::size_t capacity) : mCapacity(std::min(capacity, kMemoCapacity)) {}

int LineList::count() const noexcept
{
    const bool openEnd = mText.empty() || endsWithBreak(mText);
    return static_cast<int>(mStarts.size()) - (openEnd ? 1 : 0);
}

std::size_t LineList::lineEnd(int i) const noexcept
{
    const auto next = static_cast<std::size_t>(i) + 1;
    return next < mStarts.size() ? mStarts[next] - 2 : mText.size();
}

std::string_view LineList::get(int i) const noexcept
{
    if (i < 0 || i >= count())
        return {};
    const std::size_t begin = mStarts[static_cast<std::size_t>(i)];
    const std::size_t length = std::min(lineEnd(i) - begin, kMaxLineRead);
    return std::string_view(mText).substr(begin, length);
}

void LineList::insert(int i, std::string_view s)
{
    insertRun(i, {std::string(s)});
}

void LineList::insertRun(int i, const std::vector<std::string>& lines)
{
    if (i < 0 || i > count() || lines.empty())
        return;

    // Each line normalised as a load would store it.
    std::vector<std::string> normalised(lines.size());
    std::vector<std::uint32_t> ignored;
    std::size_t added = 0;
    bool breaksInside = false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        BreakNormaliser(normalised[k], ignored).append(lines[k].data(),
                                                       lines[k].data() + lines[k].size());
        breaksInside = breaksInside || !ignored.empty();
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

void LineList::insertOne(int i, const std::string& line)
{
    const int n = count();
    if (i < 0 || i > n)
        return;
    if (i < n) {
        splice(mStarts[static_cast<std::size_t>(i)], line + "\r\n", static_cast<std::size_t>(i) + 1);
    } else if (mText.empty() || endsWithBreak(mText)) {
        splice(mText.size(), line + "\r\n", mStarts.size());
    } else {
        splice(mText.size(), "\r\n" + line, mStarts.size());
    }
}

// Inserts `piece` (normalised) at byte `pos`; its break offsets go into the
// index before entry `insertAt`, and every later entry moves by its size.
void LineList::splice(std::size_t pos, std::string_view piece, std::size_t insertAt)
{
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

void LineList::erase(int i)
{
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
        mText.erase(begin);
    }
}

void LineList::clear() noexcept
{
    mText.clear();
    mStarts.assign(1, 0);
}

void LineList::setText(std::string_view bytes)
{
    std::string text;
    std::vector<std::uint32_t> starts{0};
    BreakNormaliser normaliser(text, starts);
    constexpr std::size_t kChunk = 1 << 20;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, bytes.size() - at);
        const bool more = normaliser.append(bytes.data() + at, bytes.data() + at + n);
        if (text.size() > mCapacity)
            throwCapacity();
        if (!more)
            break;
    }
    mText.swap(text);
    mStarts.swap(starts);
}

void LineList::loadFromFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwCannotOpen(path, errno);
    FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throwCannotOpen(path, errno);
    if (S_ISDIR(st.st_mode))
        throwCannotOpen(path, EISDIR);

    std::string text;
    std::vector<std::uint32_t> starts{0};
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        text.reserve(std::min(size + size / 64 + 16, mCapacity + 1));
    }
    BreakNormaliser normaliser(text, starts);
    constexpr std::size_t kChunk = 1 << 20;
    const auto buffer = std::make_unique<char[]>(kChunk);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kChunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwCannotOpen(path, errno);
        }
        if (got == 0)
            break;
        const bool more = normaliser.append(buffer.get(), buffer.get() + got);
        if (text.size() > mCapacity)
            throwCapacity();
        if (!more)
            break;
    }
    mText.swap(text);
    mStarts.swap(starts);
}

void LineList::saveToFile(const std::string& path) const
{
    saveFileSafely(path, mText);
}
