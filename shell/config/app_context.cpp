/*
 * Gathers build constants, the embedded page and a few development-only overrides into one
 * AppContext. make_app_context() resolves the service origin once, then feeds it to both the
 * content security policy and the capability, so the two agree on which service the page may
 * reach. The overrides (development origin, service origin from the environment, automation
 * switch) take effect only when build_config::development is set.
 */
#include "app_context.hpp"

#include "build_config.hpp"
#include "embedded_assets.hpp"
#include "framework/csp.hpp"
#include "framework/plugins/sql/offline_migrations.hpp"
#include "framework/process_arguments.hpp"
#include "framework/schemes.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vt {

namespace {

std::optional<std::string> development_origin() {
    if (!build_config::development)
        return std::nullopt;
    return std::string(build_config::development_origin);
}

bool automation_requested() {
    if (!build_config::development)
        return false;
    // The first argument is the program's own name and is skipped; the empty check keeps the start
    // from passing end().
    auto arguments = process_arguments();
    return std::find(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(), "--automation") !=
           arguments.end();
}

// The update path is appended with its own leading slash, so update_origin must not end in one.
Json plugin_config() {
    return Json{
        {"deep-link", {{"desktop", {{"schemes", {build_config::deep_link_scheme}}}}}},
        {"sql", {{"preload", {offline_database_url}}}},
        {"updater",
         {{"endpoints", {std::string(build_config::update_origin) + "/desktop-updates/latest.json"}},
          {"pubkey", build_config::update_public_key}}},
    };
}

} // namespace

std::string configured_service_origin() {
    // Other builds never read the environment variable.
    if constexpr (build_config::development) {
        // An empty variable counts as unset.
        if (const char* origin = std::getenv("VANTREL_SERVICE_ORIGIN"); origin && *origin) {
            std::string value(origin);
            while (value.ends_with('/'))
                value.pop_back();
            return value;
        }
    }
    return std::string(build_config::service_origin);
}

std::string service_origin_script(const std::string& origin) {
    // dump() quotes and escapes the origin, so a quote or backslash in it cannot end the script's
    // string literal early.
    return "Object.defineProperty(window, '__VANTREL_SERVICE_ORIGIN__', {value: " + Json(origin).dump() +
           ", writable: false, configurable: false});";
}

Result<AppContext> make_app_context() {
    const std::string service_origin = configured_service_origin();
    AppContext context;
    context.identity = {std::string(build_config::product_name), std::string(build_config::version),
                        std::string(build_config::identifier)};
    context.window = {
        .label = "main",
        .url = "index.html",
        .title = "Vantrel",
        .width = 1280,
        .height = 820,
        .min_width = 900,
        .min_height = 640,
        .centred = true,
    };
    context.assets = AssetTable(embedded_assets());
    // Stops here with an error rather than opening a window with no page to load.
    if (!context.assets.lookup("/index.html"))
        return fail("the embedded page has no /index.html");

    PolicyOrigins policy_origins{std::string(ipc_origin), service_origin,
                                 std::string(build_config::image_host_origin), development_origin()};
    context.content_security_policy = content_security_policy(policy_origins, embedded_script_hashes());
    context.plugin_config = plugin_config();

    // Held as shared and const, so copies of the context refer to one capability that cannot be
    // changed through them.
    context.capability = std::make_shared<const Capability>(make_app_capability(
        CapabilityOrigins{std::string(app_origin), service_origin,
                          std::string(build_config::image_host_origin), development_origin()}));
    context.developer_tools = build_config::development;
    context.automation = automation_requested();
    return context;
}

} // namespace vt
