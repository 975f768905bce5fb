#pragma once

// Key pairs and signatures made by Debian's minisign tool at test time, so
// the verifier is checked against the real format rather than our reading of
// it.

#include "test_files.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace vt::updater::testing {

struct MinisignKey {
    std::string public_key; // the two-line .pub text
    std::filesystem::path secret_key;
};

class MinisignFixture {
  public:
    MinisignFixture();
    ~MinisignFixture();

    MinisignKey make_key(const std::string& name);
    enum class Format { Prehashed, Legacy };
    std::string sign(const MinisignKey& key, const std::vector<std::uint8_t>& data, Format format,
                     const std::string& trusted_comment = "release 1.2.0");

    const std::filesystem::path& dir() const { return m_dir; }

  private:
    std::filesystem::path m_dir;
    int m_count = 0;
};

using ::vt::testing::read_file;
std::string base64(const std::string& bytes);
std::string base64_decode(const std::string& text);

} // namespace vt::updater::testing
