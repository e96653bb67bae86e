#include "common/standardstream.h"

#include "common/os/console.h"
#include "common/utf8.h"

#include <cstddef>

namespace {

// Where the last, possibly incomplete, UTF-8 character of `text` starts:
// text.size() when it ends on a whole character.
std::size_t completeLength(const std::string& text) {
    const std::size_t n = text.size();
    for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
        const auto byte = static_cast<unsigned char>(text[n - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        // A byte that starts no valid sequence waits for nothing.
        return utf8SequenceLength(byte) > back ? n - back : n;
    }
    return n;
}

} // namespace

StandardStream::StandardStream(os::Stream stream)
    : std::ostream(nullptr)
    , mBuffer(stream) {
    rdbuf(&mBuffer);
}

StandardStream::~StandardStream() {
    mBuffer.drain(true);
}

bool StandardStream::Buffer::drain(bool whole) {
    const std::size_t n = whole ? mHeld.size() : completeLength(mHeld);
    if (n == 0)
        return true;
    const bool ok = os::writeStandard(mStream, std::string_view(mHeld).substr(0, n)) == 0;
    mHeld.erase(0, n);
    return ok;
}

StandardStream::Buffer::int_type StandardStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize StandardStream::Buffer::xsputn(const char* s, std::streamsize n) {
    mHeld.append(s, static_cast<std::size_t>(n));
    if (mHeld.find('\n') != std::string::npos && !drain(false))
        return 0;
    return n;
}

int StandardStream::Buffer::sync() {
    return drain(false) ? 0 : -1;
}
