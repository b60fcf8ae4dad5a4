#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace tulvex {
namespace {

// The published test vectors, and the same texts fed in uneven pieces, so that
// every way a piece may straddle a block is taken; with the processor's SHA
// instructions (where it has them) and with the portable rounds.
TEST(Sha256, GivesThePublishedDigests) {
    for (const bool extensions : {true, false}) {
        SCOPED_TRACE(extensions ? "SHA instructions where the processor has them" : "portable rounds");
        AllowShaExtensions(extensions);
        struct Case {
            std::string text;
            const char* digest;
        } cases[] = {
            {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
            {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
            {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
             "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
            {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstn"
             "opq"
             "rstu",
             "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
            {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.substr(0, 20) + " (" + std::to_string(c.text.size()) + " bytes)");
            EXPECT_EQ(Sha256Hex(c.text), c.digest);
            for (std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 1000u}) {
                Sha256 hash;
                for (std::size_t at = 0; at < c.text.size(); at += piece)
                    hash.update(std::string_view(c.text).substr(at, piece));
                EXPECT_EQ(hash.hexDigest(), c.digest) << "in pieces of " << piece;
            }
        }
    }
    AllowShaExtensions(true);
}

}  // namespace
}  // namespace tulvex
