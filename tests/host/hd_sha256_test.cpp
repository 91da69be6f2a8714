// SHA-256 against the hash standard's example messages.
#include "host/hd_sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Feeds a message to the hash in pieces of a chosen size and compares the hexadecimal digest with
// the known one, so the result must not depend on how the input is split.
std::string Digest(const std::string &message, size_t piece)
{
    HdSha256 sha;
    HdShaStart(&sha);
    for (size_t at = 0; at < message.size(); at += piece)
        HdShaAdd(&sha, message.data() + at, std::min(piece, message.size() - at));
    // 64 hexadecimal digits and the terminating null.
    char text[65];
    HdShaEnd(&sha, text);
    return text;
}

TEST(HdSha256, StandardVectors)
{
    const struct {
        const char *name;
        std::string message;
        const char *expected;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"one million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // SHA-256 works on 64-byte blocks, so these sizes fall short of, match and exceed one. In
    // pieces of 55, the 56-byte message arrives as 55 and 1.
    for (const auto &c : cases)
        for (size_t piece : {size_t(1), size_t(55), size_t(64), size_t(65536)})
            EXPECT_EQ(Digest(c.message, piece), c.expected) << c.name << " in pieces of " << piece;
}

} // namespace
