/*
 * Replaces the running program with a fresh copy. The request is refused early if the program
 * cannot be run; otherwise a blocking task releases the shared resources, spawns the copy in a new
 * session, and either queues the quit on the main thread or takes the resources back.
 */
#include "framework/plugins/process/process_plugin.hpp"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vt {

// An empty path stands for failure, and both checks made before a start refuse it.
std::filesystem::path current_program_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

Result<void> start_program(const std::filesystem::path& program) {
    if (program.empty() || ::access(program.c_str(), X_OK) != 0)
        return fail("cannot restart: program not found");
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: the new copy must outlive this one's terminal and group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int spawned = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return fail(std::string("cannot restart: ") + std::strerror(spawned));
    return {};
}

void ProcessPlugin::invoke(const std::string& command, IpcCall, IpcReply reply) {
    if (command != "restart")
        return reply(fail("Command plugin:process|" + command + " not found"));
    // Tested before the task starts, so a missing program costs no release of resources;
    // start_program tests again in case it has gone since.
    if (m_options.program.empty() || ::access(m_options.program.c_str(), X_OK) != 0) {
        return reply(fail("cannot restart: program not found"));
    }
    m_options.runtime->spawn_blocking([options = m_options, reply = std::move(reply)]() {
        for (const auto& release : options.before_restart)
            release();
        if (auto started = start_program(options.program); !started) {
            for (auto restore = options.after_failed_restart.rbegin();
                 restore != options.after_failed_restart.rend(); ++restore)
                (*restore)();
            return reply(fail(started.error()));
        }
        // The answer is given before the quit is queued.
        reply(Json(nullptr));
        options.runtime->run_on_main(options.quit);
    });
}

} // namespace vt
