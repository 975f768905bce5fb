#include "lib/startup.hpp"

#include "app_context.hpp"
#include "build_config.hpp"
#include "framework/app.hpp"
#include "framework/plugins/shell_plugins.hpp"
#include "framework/plugins/sql/offline_migrations.hpp"
#include "framework/plugins/sql/sql_plugin.hpp"
#include "lib/dispatch.hpp"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <pthread.h>

namespace vt {

namespace {

constexpr int startup_failure_status = 101;
constexpr std::size_t context_thread_stack = std::size_t{8} * 1024 * 1024;
constexpr std::string_view obsolete_browser_credentials = "x-browser-credentials";

[[noreturn]] void stop(const std::string& message) {
    std::cerr << message << std::endl;
    std::exit(startup_failure_status);
}

// The context is built on a thread of its own so that start-up does not
// depend on the size of the main thread's stack.
AppContext build_context_on_own_thread() {
    struct Job {
        std::optional<Result<AppContext>> result;
    } job;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_thread_stack);
    pthread_t thread;
    int created = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto& job = *static_cast<Job*>(data);
            try {
                job.result = make_app_context();
            } catch (const std::exception& error) {
                job.result = Result<AppContext>(fail(error.what()));
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (created != 0)
        stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
    pthread_join(thread, nullptr);

    if (!job.result || !*job.result) {
        stop("failed to create the generated application context: " +
             (job.result ? job.result->error() : std::string("no result")));
    }
    return std::move(*job.result).value();
}

} // namespace

SecretBackend desktop_secret_backend() {
    if constexpr (build_config::development) {
        if (const char* dir = std::getenv("VANTREL_SECRET_STORE_DIR"); dir && *dir) {
            return secret_backend::File{dir};
        }
    }
    return secret_backend::Keychain{};
}

void run() {
    if (hand_deep_links_to_running_copy()) return;
    const std::string offline_url(offline_database_url);
    std::map<std::string, std::vector<Migration>> migrations{{offline_url, offline_migrations()}};

    AppBuilder builder;
    auto dirs = app_dirs(std::string(build_config::identifier));

    // Plug-ins, in the order they are initialised: deep link, dialog, HTTP,
    // opener, process, SQL.
    auto sql =
        std::make_shared<SqlPlugin>(SqlPluginOptions{dirs.config, {offline_url}, std::move(migrations)});
    register_shell_plugins(builder, sql,
                           build_config::development ? DevelopmentBuild::Yes : DevelopmentBuild::No);
    builder.plugin(sql);

    auto desktop_commands = std::make_shared<DesktopCommands>();
    if (auto registered = register_menu_command_bodies(*desktop_commands); !registered) {
        stop("error while running Vantrel: " + registered.error());
    }
    if (auto registered = register_export_commands(*desktop_commands); !registered) {
        stop("error while running Vantrel: " + registered.error());
    }
    std::shared_ptr<const DesktopCommands> commands = desktop_commands;
    builder.setup(setup_desktop_app);
    builder.command_handler([commands](App& app, IpcCall call, IpcReply reply) {
        return dispatch_desktop_command(commands, app, std::move(call), std::move(reply));
    });

    AppContext context = build_context_on_own_thread();

    auto app = builder.build(std::move(context));
    if (!app)
        stop("error while running Vantrel: " + app.error());
    attach_shell_plugins(**app);

    int status = (*app)->run();
    app->reset();
    if (status != 0)
        std::exit(status);
}

Result<void> setup_desktop_app(App& app) {
    // The entry is obsolete; whether it exists or can be removed does not
    // matter, so it goes off the main thread and any error is dropped.
    app.runtime()->spawn_blocking([backend = desktop_secret_backend()]() {
        auto store = make_secret_store(backend);
        (void)store->remove(obsolete_browser_credentials);
    });

    if (auto menu_and_updater = setup_menu_and_updater(app); !menu_and_updater)
        return menu_and_updater;

    return {};
}

} // namespace vt
