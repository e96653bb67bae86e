// SHA-256 by the nettle library.

#include "common/sha256.h"

#include <nettle/sha2.h>

struct Sha256::State {
    sha256_ctx context;
};

Sha256::Sha256()
    : mState(new State) {
    // new State leaves the context's contents indeterminate, so this must run before any update.
    sha256_init(&mState->context);
}

Sha256::~Sha256() {
    delete mState;
}

void Sha256::add(std::string_view bytes) {
    sha256_update(&mState->context, bytes.size(),
                  reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::array<std::uint8_t, 32> Sha256::finish() {
    // The header fixes the result at 32 bytes; a differing nettle constant stops the build here.
    static_assert(SHA256_DIGEST_SIZE == 32);
    std::array<std::uint8_t, 32> digest{};
    sha256_digest(&mState->context, digest.size(), digest.data());
    return digest;
}
