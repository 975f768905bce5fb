#pragma once

// A temporary home directory for one test: HOME points at it (and
// XDG_CONFIG_HOME is unset) until the test ends.

#include "temp_dir.hpp"
#include "test_files.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vt::testing_home {

class HomeFixture {
  public:
    HomeFixture();
    ~HomeFixture();
    HomeFixture(const HomeFixture&) = delete;
    HomeFixture& operator=(const HomeFixture&) = delete;

    // The temporary directory; the home is its "home" folder, beside which
    // tests keep what must stay outside it.
    const std::filesystem::path& base() const { return m_dir.path(); }
    const std::filesystem::path& home() const { return m_home; }

    // Writes a file (creating its folders) relative to the home, or at an
    // absolute path.
    std::filesystem::path write(const std::filesystem::path& path, const std::string& content = "x") const;
    // A file of `size` bytes that takes no disk space.
    std::filesystem::path sparse(const std::filesystem::path& path, std::uint64_t size) const;
    std::filesystem::path fifo(const std::filesystem::path& path) const;
    std::filesystem::path link(const std::filesystem::path& path, const std::filesystem::path& target) const;

    std::filesystem::path at(const std::filesystem::path& path) const {
        return path.is_absolute() ? path : m_home / path;
    }

  private:
    TempDir m_dir;
    std::filesystem::path m_home;
    std::optional<std::string> m_saved_home;
    std::optional<std::string> m_saved_xdg;
};

using vt::testing::read_file;
mode_t mode_of(const std::filesystem::path& path);

} // namespace vt::testing_home
