/*
 * Feeds messages with known digests to the hash in pieces of a set length and compares the result,
 * spelled as lower-case hex, with the published text. A case carries the message, the piece length
 * and the expected digest, and one test body serves the whole table.
 */
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hexOf(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // The high half of a byte goes first: 0xBA becomes "ba".
    for (std::uint8_t byte : digest)
        text += {kHex[byte >> 4], kHex[byte & 0x0F]};
    return text;
}

struct DigestCase {
    const char* name;
    std::string message;
    // Pieces the message is given in.
    std::size_t piece;
    const char* digest;
};

class Sha256Vectors : public testing::TestWithParam<DigestCase> {};

// The examples of FIPS 180-2, appendix B, and the empty message.
TEST_P(Sha256Vectors, GiveThePublishedDigests) {
    const DigestCase& c = GetParam();
    Sha256 hash;
    // substr shortens the last piece: 1000000 bytes in pieces of 4093 end with one of 1308. The
    // empty message skips the loop, so finish() is called without an add() before it.
    for (std::size_t at = 0; at < c.message.size(); at += c.piece)
        hash.add(std::string_view(c.message).substr(at, c.piece));
    EXPECT_EQ(hexOf(hash.finish()), c.digest);
}

INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha256Vectors,
    testing::Values(DigestCase{"Abc", "abc", 3,
                               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                    DigestCase{"TwoBlocks",
                               "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
                               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
                    DigestCase{"AMillionAInOddPieces", std::string(1000000, 'a'), 4093,
                               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
                    DigestCase{"Empty", "", 1,
                               "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
