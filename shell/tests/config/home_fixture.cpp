/*
 * Sets up and tears down the temporary home: the constructor saves HOME and XDG_CONFIG_HOME before
 * changing them, and the destructor puts them back. The environment belongs to the whole process,
 * so two fixtures must not overlap in different threads.
 */
#include "home_fixture.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vt::testing_home {

namespace fs = std::filesystem;

namespace {

// Keeps "unset" apart from "set but empty", so restore can unset again what was not there.
std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

} // namespace

HomeFixture::HomeFixture()
    : m_home(m_dir.path() / "home"), m_saved_home(saved("HOME")), m_saved_xdg(saved("XDG_CONFIG_HOME")) {
    fs::create_directories(m_home);
    ::setenv("HOME", m_home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

HomeFixture::~HomeFixture() {
    restore("HOME", m_saved_home);
    restore("XDG_CONFIG_HOME", m_saved_xdg);
}

fs::path HomeFixture::write(const fs::path& path, const std::string& content) const {
    const fs::path full = at(path);
    fs::create_directories(full.parent_path());
    // The temporary stream closes at the end of this statement, so the content is on the file
    // before the path is returned.
    std::ofstream(full, std::ios::binary) << content;
    return full;
}

fs::path HomeFixture::sparse(const fs::path& path, std::uint64_t size) const {
    const fs::path full = write(path, "");
    // Growing a file with truncate leaves a hole that reads as zeros.
    if (::truncate(full.c_str(), static_cast<off_t>(size)) != 0)
        throw std::runtime_error("truncate failed");
    return full;
}

fs::path HomeFixture::fifo(const fs::path& path) const {
    const fs::path full = at(path);
    fs::create_directories(full.parent_path());
    if (::mkfifo(full.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    return full;
}

fs::path HomeFixture::link(const fs::path& path, const fs::path& target) const {
    const fs::path full = at(path);
    fs::create_directories(full.parent_path());
    fs::create_symlink(target, full);
    return full;
}

mode_t mode_of(const fs::path& path) {
    // lstat describes a link itself, not its target.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace vt::testing_home
