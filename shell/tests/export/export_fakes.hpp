#pragma once

// The outside world of the export commands, under the test's control: the
// runtime's threads, the clock and the files.

#include "common/ipc.hpp"
#include "pdf_export/pdf_file.hpp"
#include "inline_runtime.hpp"
#include "test_files.hpp"

#include <chrono>

namespace vt::testing {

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

} // namespace vt::testing
