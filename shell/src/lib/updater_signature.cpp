/*
 * Verifies minisign signatures with libsodium. verify_minisign parses the key, splits the
 * signature text into its four lines, matches the key ids, checks the signature over the data and
 * then the global signature over that signature and the trusted comment. The comment is returned
 * only when both hold. Decoded lengths are checked before bytes are read at fixed offsets.
 */
#include "lib/updater_signature.hpp"

#include "framework/plugins/support/base64.hpp"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>

namespace vt::updater {
namespace {

constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";
constexpr std::size_t KEY_ID_BYTES = 8;

bool sodium_ready() {
    // The static runs sodium_init once, even with several threads calling, and keeps the result, a
    // failure included; 0 and 1 both mean ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // A final newline adds no empty line, but a blank line before the end does, which is why
    // callers drop empty lines from the back. The views point into text, which must outlive them.
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

struct PublicKey {
    std::array<std::uint8_t, KEY_ID_BYTES> key_id{};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key{};
};

Result<PublicKey> parse_public_key(std::string_view text) {
    auto lines = lines_of(text);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.empty() || lines.size() > 2)
        return fail("update_public_key_invalid");
    auto bytes = decode_base64(lines.back());
    // The size test comes before the index reads so that a short key is not read past its end: 2
    // tag bytes, 8 of key id and 32 of key make 42.
    if (!bytes || bytes->size() != 2 + KEY_ID_BYTES + crypto_sign_PUBLICKEYBYTES || (*bytes)[0] != 'E' ||
        (*bytes)[1] != 'd') {
        return fail("update_public_key_invalid");
    }
    PublicKey key;
    std::memcpy(key.key_id.data(), bytes->data() + 2, KEY_ID_BYTES);
    std::memcpy(key.key.data(), bytes->data() + 2 + KEY_ID_BYTES, key.key.size());
    return key;
}

} // namespace

Result<std::string> verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                                    std::string_view public_key) {
    if (!sodium_ready())
        return fail("sodium_unavailable");
    auto key = parse_public_key(public_key);
    if (!key)
        return fail(key.error());

    // untrusted comment, signature, trusted comment, global signature
    auto lines = lines_of(signature);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // The count is tested first so that lines[2] exists. The untrusted comment in lines[0] counts
    // toward the four but is not read.
    if (lines.size() != 4 || lines[2].substr(0, TRUSTED_PREFIX.size()) != TRUSTED_PREFIX) {
        return fail("update_signature_malformed");
    }
    auto sig = decode_base64(lines[1]);
    auto global = decode_base64(lines[3]);
    // The signature line must decode to 2 + 8 + 64 = 74 bytes, the global one to 64.
    if (!sig || sig->size() != 2 + KEY_ID_BYTES + crypto_sign_BYTES || !global ||
        global->size() != crypto_sign_BYTES) {
        return fail("update_signature_malformed");
    }
    const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
    if (!prehashed && !legacy)
        return fail("update_signature_malformed");
    // A differing key id gets its own error, which tells a release signed with another key from
    // one whose signature fails.
    if (std::memcmp(sig->data() + 2, key->key_id.data(), KEY_ID_BYTES) != 0) {
        return fail("update_signature_key_mismatch");
    }
    const std::uint8_t* raw_signature = sig->data() + 2 + KEY_ID_BYTES;

    int verified;
    if (prehashed) {
        // The digest must have the full 64 bytes, the length that was signed; a shorter one would
        // not verify.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(raw_signature, digest.data(), digest.size(), key->key.data());
    } else {
        verified = crypto_sign_verify_detached(raw_signature, data.data(), data.size(), key->key.data());
    }
    if (verified != 0)
        return fail("update_signature_invalid");

    // The trusted comment is only trusted once the global signature, made over
    // the signature bytes followed by the comment, holds.
    const std::string_view trusted = lines[2].substr(TRUSTED_PREFIX.size());
    // Copied because the signature bytes and the comment must lie next to each other for a single
    // verify call.
    std::vector<std::uint8_t> signed_comment(raw_signature, raw_signature + crypto_sign_BYTES);
    signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
    if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                    key->key.data()) != 0) {
        return fail("update_trusted_comment_invalid");
    }
    // Returned as a copy, since trusted only points into the caller's signature text.
    return std::string(trusted);
}

} // namespace vt::updater
