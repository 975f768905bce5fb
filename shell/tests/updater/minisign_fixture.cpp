/*
 * Produces minisign keys and signatures for tests by running the minisign command-line tool in a
 * temporary directory, and converts between bytes and base64. A key from make_key is passed to
 * sign, which needs its secret key file to exist, so the fixture must outlive its keys.
 */
#include "minisign_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vt::updater::testing {
namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The tool's output is discarded, so the exception's copy of the command is what a failed test has
// to go on.
void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

} // namespace

MinisignFixture::MinisignFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vt-minisign-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp");
    m_dir = pattern;
}

MinisignFixture::~MinisignFixture() {
    std::filesystem::remove_all(m_dir);
}

MinisignKey MinisignFixture::make_key(const std::string& name) {
    auto pub = m_dir / (name + ".pub");
    auto sec = m_dir / (name + ".key");
    // -W makes a key without a password, so the tool does not stop to ask for one.
    run("minisign -G -W -f -p '" + pub.string() + "' -s '" + sec.string() + "'");
    return {read_file(pub), sec};
}

std::string MinisignFixture::sign(const MinisignKey& key, const std::vector<std::uint8_t>& data,
                                  Format format, const std::string& trusted_comment) {
    // The counter gives each signed input its own file, so repeated calls do not overwrite each
    // other.
    auto file = m_dir / ("data-" + std::to_string(m_count++));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    auto sig = file;
    sig += ".minisig";
    run("minisign -S " + std::string(format == Format::Legacy ? "-l " : "") + "-s '" +
        key.secret_key.string() + "' -m '" + file.string() + "' -x '" + sig.string() + "' -t '" +
        trusted_comment + "'");
    return read_file(sig);
}

std::string base64(const std::string& bytes) {
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], ALPHABET[(v >> 6) & 63], ALPHABET[v & 63]};
    }
    // One or two bytes are left over and padded to four characters. A lone "M" (0x4d) becomes
    // 0x4d0000, whose top groups are 19 and 16, giving "TQ==".
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], ALPHABET[(v >> 6) & 63], '='};
    }
    return out;
}

std::string base64_decode(const std::string& text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        // The length 64 leaves out the terminating zero. Characters outside the alphabet, such as
        // "=" and line breaks, are skipped.
        const char* at = std::char_traits<char>::find(ALPHABET, 64, c);
        if (at == nullptr)
            continue;
        buffer = (buffer << 6) | static_cast<unsigned>(at - ALPHABET);
        bits += 6;
        // A byte is emitted as soon as eight bits are there. "TQ==" brings twelve: eight become
        // "M" and the last four are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return out;
}

} // namespace vt::updater::testing
