// Tests of Ed25519 verification and its SHA-512: the vectors of RFC 8032 section 7.1 and
// FIPS 180-4, and every rejection the update check relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "HexTestUtil.h"
#include "corelib/hash/Ed25519.h"

namespace {

using Bytes = std::vector<unsigned char>;

//
// SHA-512
//

std::string Sha512Hex(const std::string& message) {
    byte out[64];
    SHA512_Digest(message.data(), message.size(), out);
    return ToHex(out, sizeof(out));
}

TEST(SHA512Test, FipsExamples) {
    EXPECT_EQ(Sha512Hex(""), "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
                             "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    EXPECT_EQ(Sha512Hex("abc"), "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                                "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(Sha512Hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
                        "klmnopqrlmnopqrsmnopqrstnopqrstu"),
              "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
              "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
    EXPECT_EQ(Sha512Hex(std::string(1000000, 'a')),
              "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
              "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");
}

TEST(SHA512Test, OneOrTwoFinalBlocks) {
    // Up to 111 bytes the length still fits the last block; from 112 it needs another.
    struct Case {
        size_t length;
        const char* digest;
    };
    const Case cases[] = {
        {111, "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef86818196921760b4beff48404df811b953828274461"
              "673c68"
              "d04e297b0eb7b2b4d60fc6b566a2"},
        {112, "c01d080efd492776a1c43bd23dd99d0a2e626d481e16782e75d54c2503b5dc32bd05f0f1ba33e568b88fd2d970929b"
              "719ecb"
              "b152f58f130a407c8830604b70ca"},
        {127, "828613968b501dc00a97e08c73b118aa8876c26b8aac93df128502ab360f91bab50a51e088769a5c1eff4782ace147"
              "dce364"
              "2554199876374291f5d921629502"},
        {128, "b73d1929aa615934e61a871596b3f3b33359f42b8175602e89f7e06e5f658a243667807ed300314b95cacdd579f3e3"
              "3abdfb"
              "e351909519a846d465c59582f321"},
        {239, "52c853cb8d907f3d4d6b889beb027985d7c273486d75f8baf26f80d24e90c74c6c3de3e22131582380a7d14d43f294"
              "1a3138"
              "5439cd6ddc469f628015e50bf286"},
        {240, "4c296d90c61052a62ffb1dd196f1b7b09373b1f93e71836baebf89690546b7595684dbe9467a8e484fa0d1094272b4"
              "344a7c"
              "24f5fee8daedeb0bf549c985ab5f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(Sha512Hex(std::string(c.length, 'a')), c.digest);
    }
}

//
// RFC 8032 section 7.1
//

struct SignedMessage {
    const char* name;
    Bytes publicKey;
    Bytes message;
    Bytes signature;

    bool Verify() const {
        return Ed25519_Verify(signature.data(), message.empty() ? nullptr : message.data(), message.size(),
                              publicKey.data());
    }
};

const char* const message1023 =
    "08b8b2b733424243760fe426a4b54908632110a66c2f6591eabd3345e3e4eb98fa6e264bf09efe12ee50f8f54e9f77b1"
    "e355f6c50544e23fb1433ddf73be84d879de7c0046dc4996d9e773f4bc9efe5738829adb26c81b37c93a1b270b20329d"
    "658675fc6ea534e0810a4432826bf58c941efb65d57a338bbd2e26640f89ffbc1a858efcb8550ee3a5e1998bd177e93a"
    "7363c344fe6b199ee5d02e82d522c4feba15452f80288a821a579116ec6dad2b3b310da903401aa62100ab5d1a36553e"
    "06203b33890cc9b832f79ef80560ccb9a39ce767967ed628c6ad573cb116dbefefd75499da96bd68a8a97b928a8bbc10"
    "3b6621fcde2beca1231d206be6cd9ec7aff6f6c94fcd7204ed3455c68c83f4a41da4af2b74ef5c53f1d8ac70bdcb7ed1"
    "85ce81bd84359d44254d95629e9855a94a7c1958d1f8ada5d0532ed8a5aa3fb2d17ba70eb6248e594e1a2297acbbb39d"
    "502f1a8c6eb6f1ce22b3de1a1f40cc24554119a831a9aad6079cad88425de6bde1a9187ebb6092cf67bf2b13fd65f270"
    "88d78b7e883c8759d2c4f5c65adb7553878ad575f9fad878e80a0c9ba63bcbcc2732e69485bbc9c90bfbd62481d9089b"
    "eccf80cfe2df16a2cf65bd92dd597b0707e0917af48bbb75fed413d238f5555a7a569d80c3414a8d0859dc65a46128ba"
    "b27af87a71314f318c782b23ebfe808b82b0ce26401d2e22f04d83d1255dc51addd3b75a2b1ae0784504df543af8969b"
    "e3ea7082ff7fc9888c144da2af58429ec96031dbcad3dad9af0dcbaaaf268cb8fcffead94f3c7ca495e056a9b47acdb7"
    "51fb73e666c6c655ade8297297d07ad1ba5e43f1bca32301651339e22904cc8c42f58c30c04aafdb038dda0847dd988d"
    "cda6f3bfd15c4b4c4525004aa06eeff8ca61783aacec57fb3d1f92b0fe2fd1a85f6724517b65e614ad6808d6f6ee34df"
    "f7310fdc82aebfd904b01e1dc54b2927094b2db68d6f903b68401adebf5a7e08d78ff4ef5d63653a65040cf9bfd4aca7"
    "984a74d37145986780fc0b16ac451649de6188a7dbdf191f64b5fc5e2ab47b57f7f7276cd419c17a3ca8e1b939ae49e4"
    "88acba6b965610b5480109c8b17b80e1b7b750dfc7598d5d5011fd2dcc5600a32ef5b52a1ecc820e308aa342721aac09"
    "43bf6686b64b2579376504ccc493d97e6aed3fb0f9cd71a43dd497f01f17c0e2cb3797aa2a2f256656168e6c496afc5f"
    "b93246f6b1116398a346f1a641f3b041e989f7914f90cc2c7fff357876e506b50d334ba77c225bc307ba537152f3f161"
    "0e4eafe595f6d9d90d11faa933a15ef1369546868a7f3a45a96768d40fd9d03412c091c6315cf4fde7cb68606937380d"
    "b2eaaa707b4c4185c32eddcdd306705e4dc1ffc872eeee475a64dfac86aba41c0618983f8741c5ef68d3a101e8a3b8ca"
    "c60c905c15fc910840b94c00a0b9d0";

std::vector<SignedMessage> Rfc8032Vectors() {
    return {
        {"TEST 1",
         FromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"),
         {},
         FromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf"
                 "9b46bd25b"
                 "f5f0595bbe24655141438e7a100b")},
        {"TEST 2", FromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"), FromHex("72"),
         FromHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f"
                 "11d8c387b"
                 "2eaeb4302aeeb00d291612bb0c00")},
        {"TEST 3", FromHex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025"),
         FromHex("af82"),
         FromHex("6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984"
                 "dc6594a7c"
                 "15e9716ed28dc027beceea1ec40a")},
        {"TEST 1024", FromHex("278117fc144c72340f67d0f2316e8386ceffbf2b2428c9c51fef7c597f1d426e"),
         FromHex(message1023),
         FromHex("0aab4c900501b3e24d7cdf4663326a3a87df5e4843b2cbdb67cbf6e460fec350aa5371b1508f9f4528ecea23c43"
                 "6d94b5e8f"
                 "cd4f681e30a6ac00a9704a188a03")},
    };
}

TEST(Ed25519Test, Rfc8032VectorsVerify) {
    const std::vector<SignedMessage> vectors = Rfc8032Vectors();
    ASSERT_EQ(vectors[3].message.size(), 1023u);
    for (const SignedMessage& v : vectors) {
        SCOPED_TRACE(v.name);
        EXPECT_TRUE(v.Verify());
    }
}

// Every bit of one field of TEST 3 (the 2-byte message), one field per test so they can
// run side by side; the other vectors get the first and last bit of every field.
enum class Field { Signature, PublicKey, Message };

Bytes& FieldOf(SignedMessage& v, Field field) {
    return field == Field::Signature ? v.signature : field == Field::PublicKey ? v.publicKey : v.message;
}

class Ed25519BitFlipTest : public testing::TestWithParam<Field> {};

TEST_P(Ed25519BitFlipTest, FlippingAnyBitRejects) {
    const std::vector<SignedMessage> vectors = Rfc8032Vectors();
    for (const SignedMessage& v : vectors) {
        SCOPED_TRACE(v.name);
        SignedMessage changed = v;
        Bytes& bytes = FieldOf(changed, GetParam());
        const size_t bits = bytes.size() * 8;
        for (size_t bit = 0; bit < bits; bit++) {
            if (std::string(v.name) != "TEST 3" && bit != 0 && bit != bits - 1) {
                continue;
            }
            bytes[bit / 8] ^= static_cast<unsigned char>(1 << (bit % 8));
            EXPECT_FALSE(changed.Verify()) << "bit " << bit;
            bytes[bit / 8] ^= static_cast<unsigned char>(1 << (bit % 8));
        }
        ASSERT_TRUE(changed.Verify());
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, Ed25519BitFlipTest,
                         testing::Values(Field::Signature, Field::PublicKey, Field::Message),
                         [](const testing::TestParamInfo<Field>& info) {
                             return info.param == Field::Signature   ? "Signature"
                                    : info.param == Field::PublicKey ? "PublicKey"
                                                                     : "Message";
                         });

TEST(Ed25519Test, ChangedMessageLengthRejects) {
    for (const SignedMessage& v : Rfc8032Vectors()) {
        SCOPED_TRACE(v.name);
        SignedMessage longer = v;
        longer.message.push_back(0);
        EXPECT_FALSE(longer.Verify());
        if (!v.message.empty()) {
            SignedMessage shorter = v;
            shorter.message.pop_back();
            EXPECT_FALSE(shorter.Verify());
        }
    }
}

// The group order L, little-endian.
Bytes GroupOrder() {
    return FromHex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
}

// a + b of two 32-byte little-endian numbers (no overflow in these tests).
Bytes Add32(const Bytes& a, const Bytes& b) {
    Bytes sum(32);
    unsigned carry = 0;
    for (int i = 0; i < 32; i++) {
        carry += a[i] + b[i];
        sum[i] = static_cast<unsigned char>(carry);
        carry >>= 8;
    }
    return sum;
}

TEST(Ed25519Test, SMustBeBelowTheGroupOrder) {
    const SignedMessage v = Rfc8032Vectors()[0];
    const Bytes order = GroupOrder();
    Bytes one(32, 0);
    one[0] = 1;
    Bytes minusOne(32, 0xff);
    Bytes orderMinusOne = Add32(order, minusOne); // L - 1 (the carry out is dropped)

    struct Case {
        const char* name;
        Bytes s;
    };
    const Case cases[] = {
        {"S = L", order},
        {"S = L + 1", Add32(order, one)},
        {"S = L - 1", orderMinusOne},
        // S + L satisfies the verification equation just as S does: only the range
        // check stops this malleated signature.
        {"S + L of a valid signature", Add32(Bytes(v.signature.begin() + 32, v.signature.end()), order)},
        {"S = 2^256 - 1", Bytes(32, 0xff)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedMessage changed = v;
        std::copy(c.s.begin(), c.s.end(), changed.signature.begin() + 32);
        EXPECT_FALSE(changed.Verify());
    }
}

TEST(Ed25519Test, NullArguments) {
    const SignedMessage v = Rfc8032Vectors()[0];
    // The empty message of TEST 1 given as a null pointer with length 0.
    EXPECT_TRUE(Ed25519_Verify(v.signature.data(), nullptr, 0, v.publicKey.data()));
    const byte anything = 0;
    EXPECT_TRUE(Ed25519_Verify(v.signature.data(), &anything, 0, v.publicKey.data()));
    EXPECT_FALSE(Ed25519_Verify(v.signature.data(), nullptr, 1, v.publicKey.data()));
    EXPECT_FALSE(Ed25519_Verify(nullptr, nullptr, 0, v.publicKey.data()));
    EXPECT_FALSE(Ed25519_Verify(v.signature.data(), nullptr, 0, nullptr));
}

TEST(Ed25519Test, LengthThatCannotBeBufferedIsRejected) {
    // length + 64 would wrap around to a tiny buffer; no real message is that long.
    const SignedMessage v = Rfc8032Vectors()[1];
    EXPECT_FALSE(Ed25519_Verify(v.signature.data(), v.message.data(), ~uint64_t{0} - 10, v.publicKey.data()));
}

TEST(Ed25519Test, KeyThatIsNotACurvePointRejects) {
    // y = 2 has no x with -x^2 + y^2 = 1 + d x^2 y^2.
    Bytes key(32, 0);
    key[0] = 2;
    const SignedMessage v = Rfc8032Vectors()[0];
    EXPECT_FALSE(Ed25519_Verify(v.signature.data(), nullptr, 0, key.data()));
    key[31] = 0x80;
    EXPECT_FALSE(Ed25519_Verify(v.signature.data(), nullptr, 0, key.data()));
}

//
// Keys and points that must be turned away
//

// (R, S) = (B, 1) satisfies the equation whenever [k]A is the neutral point; under a key of
// small order that happens for every k the order divides, whatever the message says.
class SmallOrderKeyTest : public testing::Test {
protected:
    SmallOrderKeyTest()
        : signature(FromHex("5866666666666666666666666666666666666666666666666666666666666666")) {
        signature.resize(64, 0);
        signature[32] = 1;
    }
    // How many of 64 different messages the fixed signature verifies under the key.
    int MessagesVerified(const Bytes& key) const {
        int verified = 0;
        for (int i = 0; i < 64; i++) {
            const std::string message = "message " + std::to_string(i);
            verified += Ed25519_Verify(signature.data(), message.data(), message.size(), key.data()) ? 1 : 0;
        }
        return verified;
    }
    Bytes signature;
};

TEST_F(SmallOrderKeyTest, NoKeyOfSmallOrderVerifiesAnything) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"neutral point", "0100000000000000000000000000000000000000000000000000000000000000"},
        {"order 2", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
        {"order 4", "0000000000000000000000000000000000000000000000000000000000000000"},
        {"order 4, x negated", "0000000000000000000000000000000000000000000000000000000000000080"},
        {"order 8 (a)", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"},
        {"order 8 (b)", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa"},
        {"order 8 (c)", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05"},
        {"order 8 (d)", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85"},
        // Second spellings: y = p + 1 for y = 1, and x = 0 with the sign bit set.
        {"neutral point as y = p + 1", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
        {"neutral point as -0", "0100000000000000000000000000000000000000000000000000000000000080"},
        {"order 2 as -0", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessagesVerified(FromHex(c.key)), 0);
    }
}

TEST_F(SmallOrderKeyTest, SignatureStillHasToMatchUnderAnHonestKey) {
    // The same fixed signature under a key of large order verifies nothing either: the
    // rejections above are not an artefact of the signature.
    EXPECT_EQ(MessagesVerified(Rfc8032Vectors()[0].publicKey), 0);
}

//
// Signatures made here, with the secret keys of RFC 8032 section 7.1
//

// Little-endian scalars modulo the group order, one bit at a time: slow and plainly right.
bool LessThan32(const Bytes& a, const Bytes& b) {
    for (int i = 31; i >= 0; i--) {
        if (a[i] != b[i]) {
            return a[i] < b[i];
        }
    }
    return false;
}

Bytes Sub32(const Bytes& a, const Bytes& b) {
    Bytes difference(32);
    int borrow = 0;
    for (int i = 0; i < 32; i++) {
        const int d = a[i] - b[i] - borrow;
        difference[i] = static_cast<unsigned char>(d & 0xff);
        borrow = d < 0 ? 1 : 0;
    }
    return difference;
}

Bytes AddModL(const Bytes& a, const Bytes& b) {
    const Bytes sum = Add32(a, b);
    return LessThan32(sum, GroupOrder()) ? sum : Sub32(sum, GroupOrder());
}

Bytes ModL(const Bytes& littleEndian) {
    Bytes r(32, 0);
    Bytes bitValue(32, 0);
    for (size_t bit = littleEndian.size() * 8; bit-- > 0;) {
        r = AddModL(r, r);
        bitValue[0] = (littleEndian[bit / 8] >> (bit % 8)) & 1;
        r = AddModL(r, bitValue);
    }
    return r;
}

Bytes MulModL(const Bytes& a, const Bytes& b) {
    Bytes r(32, 0);
    const Bytes reducedA = ModL(a);
    for (int bit = 255; bit >= 0; bit--) {
        r = AddModL(r, r);
        if ((b[bit / 8] >> (bit % 8)) & 1) {
            r = AddModL(r, reducedA);
        }
    }
    return r;
}

Bytes Sha512(const Bytes& data) {
    Bytes out(64);
    SHA512_Digest(data.data(), data.size(), out.data());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct SecretKey {
    Bytes seed;
    Bytes publicKey;

    Bytes Scalar() const {
        Bytes a = Sha512(seed);
        a.resize(32);
        a[0] &= 248;
        a[31] &= 127;
        a[31] |= 64;
        return a;
    }
    // The nonce RFC 8032 derives for a message.
    Bytes Nonce(const Bytes& message) const {
        const Bytes h = Sha512(seed);
        return ModL(Sha512(Concat({Bytes(h.begin() + 32, h.end()), message})));
    }
    // R || S with S = r + k a, for any nonce r whose point [r]B is spelled `encodedR`.
    Bytes Sign(const Bytes& nonce, const Bytes& encodedR, const Bytes& message) const {
        const Bytes k = ModL(Sha512(Concat({encodedR, publicKey, message})));
        return Concat({encodedR, AddModL(ModL(nonce), MulModL(k, Scalar()))});
    }
};

std::vector<SecretKey> Rfc8032SecretKeys() {
    const std::vector<SignedMessage> vectors = Rfc8032Vectors();
    return {
        {FromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"), vectors[0].publicKey},
        {FromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb"), vectors[1].publicKey},
        {FromHex("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7"), vectors[2].publicKey},
    };
}

TEST(Ed25519SigningTest, TheSigningHereReproducesTheRfcSignatures) {
    // Checks the helper the tests below rely on, against the published signatures.
    const std::vector<SignedMessage> vectors = Rfc8032Vectors();
    const std::vector<SecretKey> keys = Rfc8032SecretKeys();
    for (size_t i = 0; i < keys.size(); i++) {
        SCOPED_TRACE(vectors[i].name);
        const Bytes encodedR(vectors[i].signature.begin(), vectors[i].signature.begin() + 32);
        EXPECT_EQ(
            ToHex(keys[i].Sign(keys[i].Nonce(vectors[i].message), encodedR, vectors[i].message).data(), 64),
            ToHex(vectors[i].signature.data(), 64));
    }
}

TEST(Ed25519SigningTest, SignaturesWithKnownNoncesVerify) {
    // Nonces whose points are known without multiplying here: 0 (the neutral point), 1 (the
    // base point) and each RFC key's secret scalar (its public key). Every message gives
    // another k and S, so the scalar multiplications see many different digits.
    const std::vector<SecretKey> keys = Rfc8032SecretKeys();
    struct Nonce {
        Bytes scalar;
        Bytes point;
    };
    std::vector<Nonce> nonces = {
        {Bytes(32, 0), FromHex("0100000000000000000000000000000000000000000000000000000000000000")},
        {FromHex("0100000000000000000000000000000000000000000000000000000000000000"),
         FromHex("5866666666666666666666666666666666666666666666666666666666666666")},
    };
    for (const SecretKey& key : keys) {
        nonces.push_back({key.Scalar(), key.publicKey});
    }
    for (size_t keyIndex = 0; keyIndex < keys.size(); keyIndex++) {
        for (size_t nonceIndex = 0; nonceIndex < nonces.size(); nonceIndex++) {
            for (int m = 0; m < 6; m++) {
                SCOPED_TRACE(testing::Message()
                             << "key " << keyIndex << " nonce " << nonceIndex << " message " << m);
                const Bytes message =
                    PseudoRandomBytes(static_cast<size_t>(m * 37), static_cast<uint32_t>(m + 1));
                const SecretKey& key = keys[keyIndex];
                Bytes signature = key.Sign(nonces[nonceIndex].scalar, nonces[nonceIndex].point, message);
                EXPECT_TRUE(
                    Ed25519_Verify(signature.data(), message.data(), message.size(), key.publicKey.data()));
                // The same signature under another key, or with S off by one, fails.
                const SecretKey& other = keys[(keyIndex + 1) % keys.size()];
                EXPECT_FALSE(
                    Ed25519_Verify(signature.data(), message.data(), message.size(), other.publicKey.data()));
                signature[32] ^= 1;
                EXPECT_FALSE(
                    Ed25519_Verify(signature.data(), message.data(), message.size(), key.publicKey.data()));
            }
        }
    }
}

TEST(Ed25519SigningTest, OnlyTheCanonicalSpellingOfRVerifies) {
    // With the nonce 0, R is the neutral point. Each spelling of it is hashed into k, so
    // each gets its own S that satisfies the equation; only y = 1 with x's sign bit clear
    // is a valid encoding.
    const SecretKey key = Rfc8032SecretKeys()[1];
    const Bytes message = BytesOf("update manifest");
    const Bytes zero(32, 0);
    struct Case {
        const char* name;
        const char* encodedR;
        bool verifies;
    };
    const Case cases[] = {
        {"y = 1", "0100000000000000000000000000000000000000000000000000000000000000", true},
        {"y = p + 1", "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false},
        {"y = 1, x = -0", "0100000000000000000000000000000000000000000000000000000000000080", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes signature = key.Sign(zero, FromHex(c.encodedR), message);
        EXPECT_EQ(Ed25519_Verify(signature.data(), message.data(), message.size(), key.publicKey.data()),
                  c.verifies);
    }
}

} // namespace
