#include "framework/plugins/shell_plugins.hpp"

#include "build_config.hpp"

#include "framework/capability/capability.hpp"
#include "framework/plugins/app/app_plugin.hpp"
#include "framework/plugins/deep_link/deep_link_plugin.hpp"
#include "framework/plugins/deep_link/deep_link_urls.hpp"
#include "framework/plugins/dialog/dialog_plugin.hpp"
#include "framework/plugins/http/http_plugin.hpp"
#include "framework/plugins/opener/opener_plugin.hpp"
#include "framework/plugins/process/process_plugin.hpp"
#include "framework/plugins/resources/resources_plugin.hpp"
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
#include <future>

namespace vt {
namespace {

constexpr std::string_view OFFLINE_DATABASE = "sqlite:vantrel-offline.db";
const std::string IDENTIFIER(build_config::identifier);
const std::string DEEP_LINK_SCHEME(build_config::deep_link_scheme);

// What the plug-ins of this process share: ids the page holds, the program
// as it was at start, and the capability once the application exists.
struct SharedState {
    std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
    std::filesystem::path program = current_program_path();
    std::shared_ptr<const Capability> capability;
    // The dialogs and the save record are shared by the dialog plug-in and
    // the export commands.
    std::shared_ptr<DialogBackend> dialogs;
    std::shared_ptr<SavePathRecord> saved_paths = std::make_shared<SavePathRecord>();
    App* app = nullptr;
};

SharedState& shared_state() {
    static SharedState state;
    return state;
}

std::string replace_question(const std::string& file_name) {
    App* app = shared_state().app;
    return menu::replace_existing_file_question(
        file_name, app ? menu::current_menu_locale(*app) : menu::MenuLocale::English);
}

} // namespace

bool hand_deep_links_to_running_copy() {
    const auto urls = deep_link::deep_links_from_arguments(process_arguments(), DEEP_LINK_SCHEME);
    if (urls.empty())
        return false;
    auto forwarded = deep_link::forward_deep_links(deep_link::default_socket_path(IDENTIFIER), urls);
    // Any failure to hand over leaves this launch to start a copy of its own.
    return forwarded && *forwarded;
}

void register_shell_plugins(AppBuilder& builder, std::shared_ptr<SqlPlugin> sql,
                            DevelopmentBuild development) {
    SharedState& state = shared_state();
    builder.plugin(std::make_shared<DeepLinkPlugin>(DeepLinkPluginOptions{
        DEEP_LINK_SCHEME, deep_link::deep_links_from_arguments(process_arguments(), DEEP_LINK_SCHEME),
        deep_link::default_socket_path(IDENTIFIER), builder.events()}));

    state.dialogs = make_dialog_backend(development);
    builder.plugin(std::make_shared<DialogPlugin>(DialogPluginOptions{state.dialogs, state.saved_paths, replace_question}));
    builder.startup_script(std::string(DialogPlugin::startup_script()));

    builder.plugin(std::make_shared<HttpPlugin>(
        HttpPluginOptions{builder.runtime(), state.resources, [&state](std::string_view url) {
                              return state.capability != nullptr && http_url_allowed(*state.capability, url);
                          }}));
    builder.startup_script(std::string(HttpPlugin::startup_script()));

    builder.plugin(
        std::make_shared<OpenerPlugin>(make_opener_backend(development), [&state](std::string_view url) {
            return state.capability != nullptr && opener_url_allowed(*state.capability, url);
        }));
    builder.startup_script(std::string(OpenerPlugin::startup_script()));

    ProcessPluginOptions process;
    process.runtime = builder.runtime();
    process.program = state.program;
    process.before_restart.push_back([sql] {
        // The plug-in closes the pool on the database's own worker; wait for it
        // so the new copy never meets a half-closed database.
        auto closed = std::make_shared<std::promise<void>>();
        auto done = closed->get_future();
        IpcCall call;
        call.command = "plugin:sql|close";
        call.payload.json = {{"db", std::string(OFFLINE_DATABASE)}};
        sql->invoke("close", std::move(call), [closed](Result<Json>) { closed->set_value(); });
        done.wait_for(std::chrono::seconds(10));
    });
    process.quit = [] { gtk_main_quit(); };
    builder.plugin(std::make_shared<ProcessPlugin>(std::move(process)));
}

void attach_shell_plugins(App& app) {
    shared_state().capability = app.context().capability;
    shared_state().app = &app;
}

Result<void> setup_menu_and_updater(App& app) {
    auto menu = menu::install_desktop_menu(app);
    if (!menu)
        return fail(menu.error());
    if (app.context().automation)
        menu::install_menu_test_hook(app, *menu);

    SharedState& state = shared_state();
    const AppContext& context = app.context();
    if (auto registered = app.register_plugin(std::make_shared<AppPlugin>(AppIdentity{
            context.identity.product_name, context.identity.version, context.identity.identifier}));
        !registered) {
        return registered;
    }
    if (auto registered = app.register_plugin(std::make_shared<ResourcesPlugin>(state.resources));
        !registered) {
        return registered;
    }

    UpdaterPluginOptions updater{app.runtime(),
                                 state.resources,
                                 app.events(),
                                 context.identity.version,
                                 {},
                                 "",
                                 updater::current_platform_key(),
                                 state.program};
    const Json config = context.plugin_config.value("updater", Json::object());
    for (const auto& endpoint : config.value("endpoints", Json::array())) {
        if (endpoint.is_string())
            updater.endpoints.push_back(endpoint.get<std::string>());
    }
    updater.public_key = config.value("pubkey", std::string());
    return app.register_plugin(std::make_shared<UpdaterPlugin>(std::move(updater)));
}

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

Result<void> register_export_commands(DesktopCommands& commands) {
    SharedState& state = shared_state();
    auto services = std::make_shared<ExportCommandServices>();
    services->dialogs = state.dialogs;
    services->replace_question = replace_question;
    services->saved_paths = state.saved_paths;
    // The application has one window and one web view: the calling window's.
    services->print_window = [](App& app, Window&, const std::string& output,
                                std::function<void(Result<void>)> done) {
        return export_platform_pdf(native_web_view(app), output, std::move(done));
    };
    return register_export_command_bodies(commands, std::move(services));
}

} // namespace vt
