/*
 * Checks detached signatures over an update image against freshly made key pairs, so no real
 * signing key is needed. One group of tests passes an explicit key list to isValidUnder, another
 * goes through isValid with its optional test key, and the last looks at the built-in key list
 * itself. Each fixture test starts with new keys and the same short image.
 */
#include "update/UpdateSignature.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace UpdateTest;

struct UpdateSignatureTest : testing::Test {
    KeyPair production;
    KeyPair test;
    Bytes image = bytesOf("a disk image's bytes\n");
    // The views in keys point into this string, so it has to be declared before keys and stay
    // unchanged.
    std::string productionKey = production.publicKey();
    std::vector<std::string_view> keys{productionKey};
};

TEST_F(UpdateSignatureTest, VerifiesOverTheWholeFileOnly) {
    const std::string signature = production.sign(image);
    EXPECT_TRUE(UpdateSignature::isValidUnder(signature, image, keys));

    Bytes flipped = image;
    // One bit changes while the length stays equal; the longer copy keeps every signed byte and
    // adds one.
    flipped[3] ^= 0x01;
    Bytes longer = image;
    longer.push_back(0);
    EXPECT_FALSE(UpdateSignature::isValidUnder(signature, flipped, keys));
    EXPECT_FALSE(UpdateSignature::isValidUnder(signature, longer, keys));
    EXPECT_FALSE(UpdateSignature::isValidUnder(test.sign(image), image, keys));
}

TEST_F(UpdateSignatureTest, TrimsWhiteSpaceAtTheEndsButNotInside) {
    const std::string signature = production.sign(image);
    EXPECT_TRUE(UpdateSignature::isValidUnder(signature + "\n", image, keys));
    // The last three bytes are U+2028, the line separator, in UTF-8, so trimming covers more than
    // ASCII.
    EXPECT_TRUE(UpdateSignature::isValidUnder(" \t" + signature + "\r\n\xE2\x80\xA8", image, keys));
    EXPECT_FALSE(UpdateSignature::isValidUnder(signature.substr(0, 40) + "\n" + signature.substr(40), image, keys));
}

TEST_F(UpdateSignatureTest, RefusesTextsThatAreNotASignature) {
    const std::string signature = production.sign(image);
    // Cutting to 86 characters drops the padding.
    for (const std::string& text : {std::string(), std::string("not base64!"), signature.substr(0, 86),
                                    signature.substr(0, 84) + "====", base64(bytesOf("short"))}) {
        EXPECT_FALSE(UpdateSignature::isValidUnder(text, image, keys)) << text;
    }
    // Decoding itself is strict: "QUJD" alone gives "ABC", but the line feed makes it fail.
    // Trimming belongs to isValidUnder.
    EXPECT_FALSE(UpdateSignature::decodeBase64("QUJD\n"));
    EXPECT_EQ(UpdateSignature::decodeBase64("QUI="), bytesOf("AB"));
    // Empty text is a success with no bytes, distinct from nullopt.
    EXPECT_EQ(UpdateSignature::decodeBase64(""), Bytes());
}

TEST_F(UpdateSignatureTest, SkipsKeysThatDoNotDecode) {
    // "QUJD" is proper base64 but yields three bytes, too short for a key; the search must still
    // reach the third entry.
    const std::vector<std::string_view> withBrokenKeys{"not a key", "QUJD", productionKey};
    EXPECT_TRUE(UpdateSignature::isValidUnder(production.sign(image), image, withBrokenKeys));
}

TEST_F(UpdateSignatureTest, TheTestKeyCountsOnlyWhenGiven) {
    const std::string testSigned = test.sign(image);
    EXPECT_FALSE(UpdateSignature::isValid(testSigned, image, std::nullopt));
    EXPECT_TRUE(UpdateSignature::isValid(testSigned, image, test.publicKey()));
    // This production pair is made for the test and is not built in, so giving the test key
    // doesn't help its signature.
    EXPECT_FALSE(UpdateSignature::isValid(production.sign(image), image, test.publicKey()));
}

TEST(UpdateSignatureKeys, BuiltInKeysAreWellFormed) {
    for (const std::string_view key : UpdateSignature::publicKeys()) {
        const auto bytes = UpdateSignature::decodeBase64(key);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), 32u);
    }
}

}  // namespace
