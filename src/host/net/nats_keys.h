// The keys and tokens a NATS server of ours checks (its decentralized authentication): Ed25519
// key pairs written as NATS "nkeys" (base32 with a kind prefix and a CRC-16), and the signed JSON
// web tokens that name an operator, an account or a user. Made with libcrypto; nothing here talks
// to a server.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gx {

// RFC 4648's base-32 letters and digits.
inline constexpr char kBase32Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

enum class KeyKind { Operator, Account, User };

using KeyBytes = std::array<uint8_t, 32>;
using Signature = std::array<uint8_t, 64>;

// A key pair from its 32-byte seed.
class NKey {
  public:
    NKey(KeyKind kind, const KeyBytes& seed);
    // A new key from the system's random source. Throws std::runtime_error.
    static NKey random(KeyKind kind);
    // A seed as written ("SU…", "SA…", "SO…"); nothing when it is not one.
    static std::optional<NKey> fromSeed(const std::string& written);

    KeyKind kind() const { return kind_; }
    // The public key as written: "U…", "A…" or "O…", 56 characters.
    std::string publicKey() const;
    // The seed as written, 58 characters: a secret.
    std::string seed() const;
    Signature sign(const uint8_t* data, size_t size) const;
    Signature sign(const std::string& text) const {
        return sign(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }

  private:
    KeyKind kind_;
    KeyBytes seed_;
    KeyBytes public_{};
};

// `size` bytes from the system's random source. Throws std::runtime_error when it gives none.
void randomBytes(uint8_t* out, size_t size);

// A public key of `kind` as written, from its 32 bytes.
std::string writtenPublicKey(KeyKind kind, const KeyBytes& key);
// Whether `text` is a public key of `kind` as written (its prefix and check sum right).
bool isPublicKey(const std::string& text, KeyKind kind);

// Base64 for URLs, without padding, as the tokens are written.
std::string base64Url(const uint8_t* data, size_t size);
inline std::string base64Url(const std::string& text) {
    return base64Url(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A token the server reads: its claims (`nats` is the JSON object of NATS's own claims, written
// by the caller), issued at `issuedAt` (seconds since 1970) to `subject` by `issuer`, signed.
std::string signedToken(const NKey& issuer, const std::string& subject, const std::string& name,
                        const std::string& nats, int64_t issuedAt);

// Bytes five bits a character in `alphabet` (32 characters), the last padded with zero bits;
// NATS's keys use RFC 4648's letters and digits.
std::string base32(const std::vector<uint8_t>& bytes, const char* alphabet = kBase32Letters);

// Text as a JSON string, quotes included.
std::string jsonString(const std::string& text);

}  // namespace gx
