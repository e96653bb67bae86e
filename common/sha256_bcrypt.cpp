// SHA-256 by the system's CNG.

#include "common/sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <cstdlib>

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

// The system's own SHA-256; a failure here means the system itself is
// broken, so it ends the program.
Sha256::Sha256()
    : mState(new State) {
    if (BCryptOpenAlgorithmProvider(&mState->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(mState->algorithm, &mState->hash, nullptr, 0, nullptr, 0, 0) != 0)
        std::abort();
}

Sha256::~Sha256() {
    if (mState->hash)
        BCryptDestroyHash(mState->hash);
    if (mState->algorithm)
        BCryptCloseAlgorithmProvider(mState->algorithm, 0);
    delete mState;
}

void Sha256::add(std::string_view bytes) {
    // BCryptHashData takes at most 4 GiB - 1 at once.
    constexpr std::size_t kMost = std::size_t{1} << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kMost) {
        const std::size_t n = bytes.size() - at < kMost ? bytes.size() - at : kMost;
        if (BCryptHashData(mState->hash,
                           reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)),
                           static_cast<ULONG>(n), 0) != 0)
            std::abort();
    }
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> digest{};
    if (BCryptFinishHash(mState->hash, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0)
        std::abort();
    return digest;
}
