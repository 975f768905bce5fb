#pragma once

// The outside world of the export commands, under the test's control: the
// runtime's threads, the clock and the files.

#include "common/ipc.hpp"
#include "pdf_export/pdf_file.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vt::testing {

// Main-thread and pool work runs at once on the calling thread.
class InlineRuntime final : public Runtime {
  public:
    void spawn(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
    void run_on_main(std::function<void()> task) override { task(); }
};

// Sleeping moves time on at once.
class ManualClock final : public PdfClock {
  public:
    std::chrono::steady_clock::time_point now() override { return m_now; }
    void sleep_for(std::chrono::milliseconds duration) override {
        m_now += duration;
        ++sleeps;
    }
    int sleeps = 0;

  private:
    std::chrono::steady_clock::time_point m_now{};
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vt::testing
