#pragma once

// The SHA-256 digest of a run of bytes given piece by piece: on POSIX
// systems by the nettle library, on Windows by the system's CNG (BCrypt),
// each side in a file of its own (sha256_nettle.cpp, sha256_bcrypt.cpp).

#include <array>
#include <cstdint>
#include <string_view>

class Sha256 {
public:
    Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();

    void add(std::string_view bytes);
    // The digest of everything added. Ends the run: nothing may be added
    // afterwards.
    std::array<std::uint8_t, 32> finish();

private:
    struct State;
    State* mState;
};
