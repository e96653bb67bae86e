#pragma once

#include "common/os/console.h"

#include <ostream>
#include <streambuf>
#include <string>

// Standard output or standard error as a std::ostream of UTF-8 text, written
// through os::writeStandard: a Windows console shows the characters whatever
// its code page, and a file or a pipe gets the bytes. Lines go out as they
// end; a character split by a flush waits for its remaining bytes. A failed
// write sets badbit.
class StandardStream : public std::ostream {
public:
    explicit StandardStream(os::Stream stream);
    ~StandardStream() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(os::Stream stream)
            : mStream(stream) {}
        // Writes what is held; `whole` also writes an incomplete last
        // character. False when a write failed.
        bool drain(bool whole);

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        os::Stream mStream;
        std::string mHeld;
    };
    Buffer mBuffer;
};
