#include "lib/startup.hpp"

#include "app_context.hpp"
#include "build_config.hpp"
#include "framework/app.hpp"
#include "framework/plugins/shell_plugins.hpp"
#include "framework/plugins/sql/database_url.hpp"
#include "framework/plugins/sql/offline_migrations.hpp"
#include "framework/plugins/sql/sql_plugin.hpp"
#include "lib/config_commands.hpp"
#include "lib/dispatch.hpp"
#include "lib/local_import_commands.hpp"
#include "lib/local_mode_key.hpp"
#include "lib/session_commands.hpp"

#include <chrono>
#include <cstdlib>
#include <future>
#include <cstring>
#include <iostream>
#include <malloc.h>
#include <optional>
#include <pthread.h>
#include <thread>

namespace vt {

namespace {

constexpr int startup_failure_status = 101;
constexpr std::size_t context_thread_stack = std::size_t{8} * 1024 * 1024;
constexpr std::string_view obsolete_browser_credentials = "x-browser-credentials";
constexpr std::chrono::seconds obsolete_entry_deadline{2};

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

// The entry is obsolete; whether it exists or can be removed does not
// matter, so any error is dropped. It is gone before set-up goes on, unless
// the Secret Service takes longer than a moment: then set-up goes on and the
// removal finishes on a thread of its own, which nothing waits for at exit.
void delete_obsolete_keychain_entry() {
    auto removed = std::make_shared<std::promise<void>>();
    auto done = removed->get_future();
    std::thread([backend = desktop_secret_backend(), removed] {
        (void)make_secret_store(backend)->remove(obsolete_browser_credentials);
        removed->set_value();
    }).detach();
    done.wait_for(obsolete_entry_deadline);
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
    prepare_web_engine_environment();
    // File contents pass through the shell in large buffers (a configuration
    // scan or restore holds up to 128 MiB). With glibc's adaptive threshold
    // such buffers soon come from the heap, whose freed pages stay with the
    // process; mapped ones go back to the system as soon as they are freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    auto handed = hand_deep_links_to_running_copy();
    if (!handed) {
        std::cerr << "Vantrel could not hand its link to the running copy: " << handed.error() << std::endl;
        std::exit(EXIT_FAILURE);
    }
    if (*handed)
        return;
    const std::string offline_url(offline_database_url);
    std::map<std::string, std::vector<Migration>> migrations{{offline_url, offline_migrations()}};

    AppBuilder builder;
    auto dirs = app_dirs(std::string(build_config::identifier));

    // Plug-ins, in the order they are initialised: deep link, dialog, HTTP,
    // opener, process, SQL.
    auto sql =
        std::make_shared<SqlPlugin>(SqlPluginOptions{dirs.config, {offline_url}, std::move(migrations),
                                                     build_config::sql_result_limit});
    // The offline database opens and migrates on its worker while the rest
    // of start-up runs; initialising the plug-in waits for it, before the
    // page's profile exists.
    sql->start_preloading();
    register_shell_plugins(builder, sql,
                           build_config::development ? DevelopmentBuild::Yes : DevelopmentBuild::No);
    builder.plugin(sql);
    builder.startup_script(service_origin_script(configured_service_origin()));

    auto desktop_commands = std::make_shared<DesktopCommands>();
    if (auto registered = register_menu_command_bodies(*desktop_commands); !registered) {
        stop("error while running Vantrel: " + registered.error());
    }
    auto session = std::make_shared<DesktopSessionCommands>(
        make_secret_store(desktop_secret_backend()), SessionLock::process(), SessionLockOptions{dirs.data});
    if (auto registered = register_session_command_bodies(*desktop_commands, session); !registered) {
        stop("error while running Vantrel: " + registered.error());
    }
    if (auto registered = register_config_command_bodies(
            *desktop_commands,
            shell_dialog_backend(build_config::development ? DevelopmentBuild::Yes : DevelopmentBuild::No));
        !registered) {
        stop("error while running Vantrel: " + registered.error());
    }
    if (auto registered = register_export_commands(*desktop_commands); !registered) {
        stop("error while running Vantrel: " + registered.error());
    }
    if (auto registered = register_local_mode_key_command_body(*desktop_commands); !registered) {
        stop("error while running Vantrel: " + registered.error());
    }
    auto offline_file = resolve_database_url(offline_url, dirs.config);
    if (!offline_file)
        stop("error while running Vantrel: " + offline_file.error());
    if (auto registered = register_local_import_command_bodies(
            *desktop_commands,
            {[sql]() -> Result<void> {
                 if (auto pool = offline_sqlite_pool(*sql); !pool)
                     return fail(pool.error());
                 return {};
             },
             *offline_file,
             [] {
                 return std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                     .count();
             }});
        !registered) {
        stop("error while running Vantrel: " + registered.error());
    }
    std::shared_ptr<const DesktopCommands> commands = desktop_commands;
    builder.setup(setup_desktop_app);
    builder.command_handler([commands](App& app, IpcCall call, IpcReply reply) {
        return dispatch_desktop_command(commands, app, std::move(call), std::move(reply));
    });

    AppContext context = build_context_on_own_thread();
    // Tells the page to offer its test hooks (sign-out, until a menu leads
    // there); automation exists only in development builds.
    if (context.automation) {
        builder.startup_script(
            "Object.defineProperty(window, '__VANTREL_AUTOMATION__', {value: true, configurable: false});");
    }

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
    delete_obsolete_keychain_entry();

    return setup_menu_and_updater(app);
}

} // namespace vt
