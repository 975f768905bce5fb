/*
 * Wires the plug-ins into start-up around one process-wide state that registration, set-up and
 * command bodies all read. Deep links are offered to a running copy without touching that state.
 * Registration then builds the plug-ins before an App exists, so the HTTP and opener checks hold a
 * reference to the state and look up the capability at each call. attach_shell_plugins fills in
 * the capability and the App later, and from then on those checks can pass. Export commands copy
 * the dialog backend, so it has to be created before they are registered.
 */
#include "framework/plugins/shell_plugins.hpp"

#include "build_config.hpp"

#include "framework/capability/capability.hpp"
#include "framework/plugins/deep_link/deep_link_plugin.hpp"
#include "framework/plugins/deep_link/deep_link_urls.hpp"
#include "framework/plugins/dialog/dialog_plugin.hpp"
#include "framework/plugins/http/http_plugin.hpp"
#include "framework/plugins/opener/opener_plugin.hpp"
#include "framework/plugins/process/process_plugin.hpp"
#include "framework/plugins/sql/database_restart.hpp"
#include "framework/plugins/sql/offline_migrations.hpp"
#include "framework/plugins/sql/sql_plugin.hpp"
#include "framework/plugins/updater/updater_plugin.hpp"
#include "framework/process_arguments.hpp"
#include "lib/export_commands.hpp"
#include "lib/menu.gtk.hpp"
#include "framework/gtk.app.hpp"
#include "pdf_export/wkg.print.hpp"
#include "lib/updater_manifest.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>

namespace vt {
namespace {

const std::string IDENTIFIER(build_config::identifier);
const std::string DEEP_LINK_SCHEME(build_config::deep_link_scheme);

// What the plug-ins of this process share: the program as it was at start,
// and the capability once the application exists.
struct SharedState {
    // Read once, when shared_state() is first called; the process and updater plug-ins both get
    // this stored path.
    std::filesystem::path program = current_program_path();
    std::shared_ptr<const Capability> capability;
    // The dialogs are shared by the dialog plug-in and the commands that show
    // dialogs; the save record by the dialog plug-in and the PDF export.
    std::shared_ptr<DialogBackend> dialogs;
    std::shared_ptr<SavePathRecord> saved_paths = std::make_shared<SavePathRecord>();
    // Not owned. The App must stay at this address for as long as replace_question can be called.
    App* app = nullptr;
};

// Built on first use and kept until the process exits, which is why lambdas may hold a reference
// to it. The fields have no lock of their own.
SharedState& shared_state() {
    static SharedState state;
    return state;
}

// Looks up the locale at each call, so a language change shows in the next question; before an App
// is attached the question is in English.
std::string replace_question(const std::string& file_name) {
    App* app = shared_state().app;
    return menu::replace_existing_file_question(
        file_name, app ? menu::current_menu_locale(*app) : menu::MenuLocale::English);
}

} // namespace

// The first call creates the backend and fixes its mode; later calls return the same one and
// ignore their argument.
std::shared_ptr<DialogBackend> shell_dialog_backend(DevelopmentBuild development) {
    SharedState& state = shared_state();
    if (!state.dialogs)
        state.dialogs = make_dialog_backend(development);
    return state.dialogs;
}

Result<bool> hand_deep_links_to_running_copy() {
    const auto urls = deep_link::deep_links_from_arguments(process_arguments(), DEEP_LINK_SCHEME);
    // A launch without links returns before the socket is involved, so an ordinary start never
    // depends on another copy.
    if (urls.empty())
        return false;
    return deep_link::forward_deep_links(deep_link::default_socket_path(IDENTIFIER), urls);
}

void register_shell_plugins(AppBuilder& builder, std::shared_ptr<SqlPlugin> sql,
                            DevelopmentBuild development) {
    SharedState& state = shared_state();
    builder.plugin(std::make_shared<DeepLinkPlugin>(DeepLinkPluginOptions{
        DEEP_LINK_SCHEME, deep_link::deep_links_from_arguments(process_arguments(), DEEP_LINK_SCHEME),
        deep_link::default_socket_path(IDENTIFIER), builder.events()}));

    builder.plugin(std::make_shared<DialogPlugin>(
        DialogPluginOptions{shell_dialog_backend(development), state.saved_paths, replace_question}));
    builder.startup_script(std::string(DialogPlugin::startup_script()));

    // state is captured by reference because the capability is still null here: a copied pointer
    // would stay null and refuse every URL even after attach_shell_plugins.
    HttpPluginOptions http{builder.runtime(), builder.resources(), [&state](std::string_view url) {
                               return state.capability != nullptr && http_url_allowed(*state.capability, url);
                           }};
    http.timeout = build_config::http_timeout;
    http.max_body_bytes = build_config::http_body_limit;
    http.https_only = development == DevelopmentBuild::No;
    // Both overrides must come before the options are moved into the plug-in. An unset or empty
    // variable keeps the build's value; 1500 in the first gives a 1500 ms timeout.
    if (development == DevelopmentBuild::Yes) {
        // Lets the end-to-end tests see a slow server time out in seconds.
        if (const char* timeout = std::getenv("VANTREL_TEST_HTTP_TIMEOUT_MS"); timeout && *timeout)
            http.timeout = std::chrono::milliseconds(std::strtoll(timeout, nullptr, 10));
        // ...and an endless body reach its cap without streaming 256 MiB on a loaded machine.
        if (const char* limit = std::getenv("VANTREL_TEST_HTTP_BODY_LIMIT_BYTES"); limit && *limit)
            http.max_body_bytes = std::strtoull(limit, nullptr, 10);
    }
    builder.plugin(std::make_shared<HttpPlugin>(std::move(http)));
    builder.startup_script(std::string(HttpPlugin::startup_script()));

    builder.plugin(
        std::make_shared<OpenerPlugin>(make_opener_backend(development), [&state](std::string_view url) {
            return state.capability != nullptr && opener_url_allowed(*state.capability, url);
        }));
    builder.startup_script(std::string(OpenerPlugin::startup_script()));

    ProcessPluginOptions process;
    process.runtime = builder.runtime();
    process.program = state.program;
    // Yields a matched pair: close runs ahead of the restart, and reopen brings the offline
    // database back if the restart fails and this process carries on.
    auto offline_database = database_restart_steps(sql, std::string(offline_database_url));
    process.before_restart.push_back(std::move(offline_database.close));
    process.after_failed_restart.push_back(std::move(offline_database.reopen));
    // Makes the innermost gtk_main() return, so the process leaves through the code that entered
    // the loop instead of exiting here.
    process.quit = [] { gtk_main_quit(); };
    builder.plugin(std::make_shared<ProcessPlugin>(std::move(process)));
}

void attach_shell_plugins(App& app) {
    shared_state().capability = app.context().capability;
    shared_state().app = &app;
}

// The menu comes first, and its failure returns before the updater plug-in is registered.
Result<void> setup_menu_and_updater(App& app) {
    auto menu = menu::install_desktop_menu(app);
    if (!menu)
        return fail(menu.error());
    if (app.context().automation)
        menu::install_menu_test_hook(app, *menu);

    SharedState& state = shared_state();
    const AppContext& context = app.context();
    // Values go by position, so their order must match the struct's fields. The two empty ones,
    // endpoints and public key, are filled from the configuration below.
    UpdaterPluginOptions updater{app.runtime(),
                                 app.resources(),
                                 app.events(),
                                 context.identity.version,
                                 {},
                                 "",
                                 updater::current_platform_key(),
                                 state.program};
    // A missing "updater" section becomes an empty object, so the loop below adds no endpoints.
    // The default covers only a missing key: value() throws if it is called on something that is
    // not an object.
    const Json config = context.plugin_config.value("updater", Json::object());
    for (const auto& endpoint : config.value("endpoints", Json::array())) {
        // Entries of another type are skipped: two strings and a number give two endpoints.
        if (endpoint.is_string())
            updater.endpoints.push_back(endpoint.get<std::string>());
    }
    updater.public_key = config.value("pubkey", std::string());
    updater.max_download_bytes = build_config::update_size_limit;
    // Follows the compile-time constant, not the DevelopmentBuild argument that sets the HTTP
    // plug-in's rule.
    updater.https_only = !build_config::development;
    return app.register_plugin(std::make_shared<UpdaterPlugin>(std::move(updater)));
}

// Stops at the first registration that fails, so the second command is then not registered.
// Missing arguments do not fail the call: the locale falls back to an empty string and the enabled
// actions to an empty list.
Result<void> register_menu_command_bodies(DesktopCommands& commands) {
    if (auto registered = commands.register_body("desktop_set_menu_locale",
                                                 [](const CommandArgs& args, const CommandContext& context) {
                                                     return menu::desktop_set_menu_locale_command(
                                                         context.app, args.string("locale").value_or(""));
                                                 });
        !registered) {
        return registered;
    }
    return commands.register_body(
        "desktop_set_menu_enabled", [](const CommandArgs& args, const CommandContext& context) {
            return menu::desktop_set_menu_enabled_command(
                context.app, args.string_list("enabledActions").value_or(std::vector<std::string>{}));
        });
}

// Call after shell_dialog_backend() has run, which register_shell_plugins does: the pointer is
// copied here, and a backend created later would not reach these commands.
Result<void> register_export_commands(DesktopCommands& commands) {
    SharedState& state = shared_state();
    auto services = std::make_shared<ExportCommandServices>();
    services->dialogs = state.dialogs;
    services->replace_question = replace_question;
    // The same record the dialog plug-in holds, so a path either side notes is visible to the
    // other.
    services->saved_paths = state.saved_paths;
    // The application has one window and one web view: the calling window's.
    services->print_window = [](App& app, Window&, const std::string& output,
                                std::function<void(Result<void>)> done) {
        return export_platform_pdf(native_web_view(app), output, std::move(done));
    };
    // Lets the end-to-end tests see a print time out in a moment.
    if (const char* timeout = std::getenv("VANTREL_TEST_PDF_TIMEOUT_MS"); build_config::development && timeout && *timeout)
        services->pdf_timeout = std::chrono::milliseconds(std::strtoll(timeout, nullptr, 10));
    return register_export_command_bodies(commands, std::move(services));
}

} // namespace vt
