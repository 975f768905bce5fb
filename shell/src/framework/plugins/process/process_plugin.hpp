#pragma once

// The "process" plug-in: restart closes what the running copy holds (the
// database pool, the session lock), starts the program again and ends this
// copy; when the program cannot be started it takes everything back and
// answers the error. Only restart is granted to the page.

#include "common/ipc.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace vt {

struct ProcessPluginOptions {
    std::shared_ptr<Runtime> runtime;
    // Resolved at start, so a program replaced by an update is the one started.
    std::filesystem::path program;
    // Release what the new copy must be able to take, in order. They run on
    // the blocking pool and return once the resource is released.
    std::vector<std::function<void()>> before_restart;
    // Ends the event loop (run on the main thread); the process then exits
    // normally.
    std::function<void()> quit;
    // Take it back when the new copy cannot be started, in reverse order, so
    // this copy goes on working; each returns once the resource is back.
    std::vector<std::function<void()>> after_failed_restart;
};

class ProcessPlugin final : public Plugin {
  public:
    explicit ProcessPlugin(ProcessPluginOptions options) : m_options(std::move(options)) {}
    std::string name() const override { return "process"; }
    void invoke(const std::string& command, IpcCall call, IpcReply reply) override;

  private:
    ProcessPluginOptions m_options;
};

// /proc/self/exe, read before anything can replace the file.
std::filesystem::path current_program_path();

// Starts the program detached, with no arguments and this environment.
Result<void> start_program(const std::filesystem::path& program);

} // namespace vt
