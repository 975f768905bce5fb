/*
 * Derives a 64-byte key from a password and a Base64 salt with PBKDF2-HMAC-SHA-256 and answers it
 * as Base64. The command handler validates the request, decodes the salt, derives the key's
 * 32-byte blocks in parallel and encodes the result. Password copies and intermediate key bytes
 * are overwritten along the way, so each new exit or copy has to keep that up. Blocks share no
 * digest state, and the threads are joined before their output is used or wiped.
 */
#include "lib/local_mode_key.hpp"

#include "framework/plugins/support/base64.hpp"

#include <gcrypt.h>

#include <array>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <utility>

namespace vt {

namespace {

// The size of a SHA-256 digest, and so of one PBKDF2 block.
constexpr std::size_t block_bytes = 32;
constexpr std::size_t local_mode_key_bytes = 64;
// The stored format's iteration count, with room to raise it, and no more:
// a page asking for far more would only keep two threads busy.
constexpr std::int64_t max_iterations = 10'000'000;

// explicit_bzero is used because a plain memset on a buffer that is about to die may be optimised
// away. The container keeps its length; its bytes become zero.
template <typename Bytes> void wipe(Bytes& bytes) {
    explicit_bzero(bytes.data(), bytes.size());
}

// The version check sets libgcrypt's own state up once per process; the rest
// of its initialisation (secure memory) is left to libsecret, which finishes
// it when it first needs it and uses none of what is used here.
void ensure_gcrypt() {
    static std::once_flag checked;
    std::call_once(checked, [] { gcry_check_version(nullptr); });
}

// Owns one libgcrypt digest handle. Each message is written, then read, and reset must come before
// the next one, because reading finalises the digest.
class HmacSha256 {
  public:
    static Result<HmacSha256> create(std::string_view key) {
        gcry_md_hd_t handle = nullptr;
        if (gcry_md_open(&handle, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC) != 0)
            return fail("the digest library could not open HMAC-SHA-256");
        // The handle gets its owner before the key is set, so the failure return below closes it.
        HmacSha256 hmac(handle);
        if (gcry_md_setkey(handle, key.data(), key.size()) != 0)
            return fail("the digest library refused the HMAC key");
        return hmac;
    }
    // The source is left with null, so its destructor closes nothing and the handle is closed
    // once.
    HmacSha256(HmacSha256&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;
    HmacSha256& operator=(HmacSha256&&) = delete;
    ~HmacSha256() {
        if (m_handle)
            gcry_md_close(m_handle);
    }

    // A new message under the same key: the padded key's state is kept, so
    // each message costs two compressions.
    void reset() { gcry_md_reset(m_handle); }
    void write(std::span<const std::uint8_t> bytes) { gcry_md_write(m_handle, bytes.data(), bytes.size()); }
    void read(std::array<std::uint8_t, block_bytes>& out) {
        // gcry_md_read points into the handle's own buffer, which the next reset reuses, so the
        // digest is copied out.
        std::memcpy(out.data(), gcry_md_read(m_handle, GCRY_MD_SHA256), out.size());
    }

  private:
    explicit HmacSha256(gcry_md_hd_t handle) : m_handle(handle) {}
    gcry_md_hd_t m_handle;
};

// Block `index` (from 1) of PBKDF2: U1 = HMAC(P, S || INT(index)),
// Uj = HMAC(P, Uj-1), the block is their XOR.
Result<void> derive_block(std::string_view password, std::span<const std::uint8_t> salt, std::uint32_t iterations,
                          std::uint32_t index, std::span<std::uint8_t, block_bytes> out) {
    // Each block opens its own handle, so blocks on different threads share no digest state.
    auto hmac = HmacSha256::create(password);
    if (!hmac)
        return fail(hmac.error());
    // PBKDF2 wants the index as four bytes, highest first: index 2 becomes 0, 0, 0, 2.
    const std::array<std::uint8_t, 4> big_endian_index{static_cast<std::uint8_t>(index >> 24),
                                                       static_cast<std::uint8_t>(index >> 16),
                                                       static_cast<std::uint8_t>(index >> 8),
                                                       static_cast<std::uint8_t>(index)};
    std::array<std::uint8_t, block_bytes> u{};
    hmac->write(salt);
    hmac->write(big_endian_index);
    hmac->read(u);
    std::memcpy(out.data(), u.data(), block_bytes);
    // Starts at 1 because U1 is already in the output: one iteration skips the loop, and three run
    // it twice.
    for (std::uint32_t round = 1; round < iterations; ++round) {
        hmac->reset();
        hmac->write(u);
        hmac->read(u);
        for (std::size_t i = 0; i < block_bytes; ++i)
            out[i] ^= u[i];
    }
    wipe(u);
    return {};
}

struct KeyRequest {
    std::string password;
    std::string salt_base64;
    std::uint32_t iterations = 0;
};

Result<KeyRequest> read_key_request(const CommandArgs& args) {
    const Json* request = args.json("request");
    auto invalid = [&](std::string_view detail) { return fail(args.invalid_args_message("request", detail)); };
    if (!request || !request->is_object())
        return invalid("expected an object");
    const auto password = request->find("password");
    const auto salt = request->find("saltBase64");
    const auto iterations = request->find("iterations");
    if (password == request->end() || !password->is_string())
        return invalid("`password` must be a string");
    if (salt == request->end() || !salt->is_string())
        return invalid("`saltBase64` must be a string");
    // The type is tested before the value is read, and the range before the cast, so the 32-bit
    // count cannot be cut short. The limit is spelled out in the message too and must change with
    // max_iterations.
    if (iterations == request->end() || !iterations->is_number_integer() || iterations->get<std::int64_t>() < 1 ||
        iterations->get<std::int64_t>() > max_iterations)
        return invalid("`iterations` must be a whole number from 1 to 10000000");
    return KeyRequest{password->get<std::string>(), salt->get<std::string>(),
                      static_cast<std::uint32_t>(iterations->get<std::int64_t>())};
}

Result<Json> derive_local_mode_key(const CommandArgs& args) {
    auto request = read_key_request(args);
    if (!request)
        return fail(request.error());
    auto salt = decode_base64(request->salt_base64);
    if (!salt) {
        // From here on the request owns a copy of the password, so this early exit wipes it as the
        // normal path does.
        wipe(request->password);
        return fail(args.invalid_args_message("request", "`saltBase64` must be Base64"));
    }
    auto derived = derive_pbkdf2_sha256(request->password, *salt, request->iterations, local_mode_key_bytes);
    wipe(request->password);
    // The library's own error text is replaced by a general one.
    if (!derived)
        return fail("desktop_internal_error");
    std::string encoded = encode_base64(*derived);
    wipe(*derived);
    // The JSON value holds its own copy, so the local string can be wiped; the copy in the answer
    // has to stay.
    Json answer = encoded;
    wipe(encoded);
    return answer;
}

// The password as it arrived in the call, wiped where it lies.
void wipe_password_in(Json& payload) {
    const auto request = payload.find("request");
    if (request == payload.end() || !request->is_object())
        return;
    const auto password = request->find("password");
    // get_ref reaches the string inside the JSON; a copy from get would be wiped while the
    // original stayed readable.
    if (password != request->end() && password->is_string())
        wipe(password->get_ref<std::string&>());
}

} // namespace

// Rounds the length up to whole blocks and cuts off the excess: 64 bytes take (64 + 31) / 32 = 2
// blocks, and 40 bytes also take 2, with the last 24 bytes dropped.
Result<std::vector<std::uint8_t>> derive_pbkdf2_sha256(std::string_view password, std::span<const std::uint8_t> salt,
                                                       std::uint32_t iterations, std::size_t length) {
    if (length == 0 || iterations == 0)
        return fail("a derivation needs a length and at least one iteration");
    // Done before any thread starts, so the workers find the library initialised.
    ensure_gcrypt();
    const std::size_t blocks = (length + block_bytes - 1) / block_bytes;
    std::vector<std::uint8_t> derived(blocks * block_bytes);
    std::vector<std::future<Result<void>>> others;
    for (std::size_t block = 1; block < blocks; ++block) {
        // Each worker writes only its own 32 bytes, and the vector is not resized until all have
        // finished, so the spans stay valid.
        std::span<std::uint8_t, block_bytes> out(derived.data() + block * block_bytes, block_bytes);
        // The capture copies the views, not the bytes behind them, so password and salt must stay
        // alive until the workers are joined. That holds on an early exit too, since a future from
        // std::async waits in its destructor.
        others.push_back(std::async(std::launch::async, [=] {
            return derive_block(password, salt, iterations, static_cast<std::uint32_t>(block + 1), out);
        }));
    }
    // The calling thread derives block 1 itself, so a 64-byte key needs one extra thread.
    auto first = derive_block(password, salt, iterations, 1,
                              std::span<std::uint8_t, block_bytes>(derived.data(), block_bytes));
    Result<void> outcome = first;
    // All workers are waited for even after a failure, or one could still write while the buffer
    // is wiped. The first error found is kept.
    for (auto& other : others) {
        auto done = other.get();
        if (!done && outcome)
            outcome = done;
    }
    if (!outcome) {
        wipe(derived);
        return fail(outcome.error());
    }
    if (derived.size() > length) {
        // Shrinking a vector leaves the cut bytes in its spare capacity, so they are wiped while
        // still in range.
        explicit_bzero(derived.data() + length, derived.size() - length);
        derived.resize(length);
    }
    return derived;
}

Result<void> register_local_mode_key_command_body(DesktopCommands& commands) {
    return commands.register_body(
        "desktop_derive_local_mode_key", [](const CommandArgs& args, const CommandContext& context) -> Result<Json> {
            auto answer = derive_local_mode_key(args);
            // Runs after the derivation has finished with the arguments, and whether it succeeded
            // or failed.
            wipe_password_in(context.call.payload.json);
            return answer;
        });
}

} // namespace vt
