/*
 * Hands links from the page to the system and shows files in the file manager. A script in the
 * page turns qualifying clicks into open_url calls, which must pass a fixed list of schemes and
 * the configured scope; mailto links are then stripped to their message fields before the backend
 * gets them. Revealing checks the whole list of paths before the first one is shown.
 */
#include "framework/plugins/opener/opener_plugin.hpp"

#include "common/text.hpp"
#include "framework/plugins/support/plugin_args.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

namespace vt {
namespace {

// The click's default is cancelled only after the scheme has passed, so a link of another scheme,
// or one whose URL cannot be parsed, still behaves as usual in the web view. Clicks that another
// listener has already cancelled are left alone.
constexpr std::string_view LINK_SCRIPT = R"JS((() => {
  const ipc = window.__VANTREL_IPC__;
  if (!ipc) return;
  const EXTERNAL = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const target = event.target;
    const anchor = target && typeof target.closest === 'function' ? target.closest('a[href]') : null;
    if (!anchor) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href, document.baseURI);
    } catch {
      return;
    }
    if (!EXTERNAL.has(url.protocol)) return;
    event.preventDefault();
    ipc.invoke('plugin:opener|open_url', { url: url.href }).catch((error) => console.error(error));
  });
})();
)JS";

} // namespace

// Works on the text without decoding it: "mailto:x?attach=/f&Subject=Hi#z" loses "#z", then
// attach, and gives "mailto:x?Subject=Hi". A field name written with percent escapes matches
// nothing and is dropped.
std::string mailto_without_extra_fields(std::string_view url) {
    if (lower_ascii(url.substr(0, 7)) != "mailto:")
        return std::string(url);
    url = url.substr(0, url.find('#'));
    const auto question = url.find('?');
    std::string kept(url.substr(0, question));
    if (question == std::string_view::npos)
        return kept;
    // Mail programs differ in what else they honour ("attach=/etc/passwd"
    // would send a file of the user's); the message fields are all a link needs.
    constexpr std::array<std::string_view, 5> fields = {"to", "cc", "bcc", "subject", "body"};
    // Becomes '&' only once a field is kept, so dropping the first field still leaves a query that
    // starts with '?', and keeping none leaves no '?' at all.
    char separator = '?';
    std::string_view query = url.substr(question + 1);
    while (!query.empty()) {
        const auto end = query.find('&');
        const auto field = query.substr(0, end);
        const std::string name = lower_ascii(field.substr(0, field.find('=')));
        if (std::find(fields.begin(), fields.end(), name) != fields.end()) {
            kept += separator;
            kept += field;
            separator = '&';
        }
        // Needed to end the loop: npos + 1 wraps to zero, so remove_prefix would take nothing off
        // the last field.
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return kept;
}

// Without a colon there is no scheme and the URL is refused. The whole scheme must match, so
// "HTTP:" passes and "httpx:" does not.
bool opener_scheme_allowed(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string scheme = lower_ascii(url.substr(0, colon));
    constexpr std::array<std::string_view, 4> allowed = {"http", "https", "mailto", "tel"};
    return std::find(allowed.begin(), allowed.end(), scheme) != allowed.end();
}

std::string_view OpenerPlugin::startup_script() {
    return LINK_SCRIPT;
}

namespace {

// {path} or {paths: [...]}: absolute paths of items that exist.
Result<std::vector<std::filesystem::path>> items_to_reveal(const PluginArgs& args) {
    // A paths list wins over path when both are given.
    std::vector<std::string> given;
    if (const Json& paths = args.value("paths"); !paths.is_null()) {
        if (!paths.is_array() || paths.empty())
            return fail(args.invalid("paths", "expected a non-empty sequence of strings"));
        for (const auto& path : paths) {
            if (!path.is_string())
                return fail(args.invalid("paths", "expected a non-empty sequence of strings"));
            given.push_back(path.get<std::string>());
        }
    } else {
        auto path = args.string("path");
        if (!path)
            return fail(path.error());
        given.push_back(*path);
    }
    std::vector<std::filesystem::path> items;
    for (const auto& path : given) {
        // With an error code, exists reports a failure as false instead of throwing.
        std::error_code error;
        if (!std::filesystem::path(path).is_absolute() || !std::filesystem::exists(path, error))
            return fail("Cannot reveal " + path + ": not an absolute path of an existing item");
        items.emplace_back(path);
    }
    return items;
}

} // namespace

void OpenerPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    const PluginArgs args(command, call.payload.json);
    if (command == "reveal_item_in_dir") {
        auto items = items_to_reveal(args);
        if (!items)
            return reply(fail(items.error()));
        // Stops at the first failure; the items before it have already been shown.
        for (const auto& item : *items) {
            if (auto revealed = m_backend->reveal_item_in_dir(item); !revealed)
                return reply(fail(revealed.error()));
        }
        return reply(Json(nullptr));
    }
    if (command != "open_url")
        return reply(fail("Command plugin:opener|" + command + " not found"));
    auto url = args.string("url");
    if (!url)
        return reply(fail(url.error()));
    if (!args.value("with").is_null())
        return reply(fail("Not allowed to open url " + *url + " with another program"));
    // The scope sees the URL as the page sent it; the trimming of mailto fields comes after.
    if (!opener_scheme_allowed(*url) || !m_allowed(*url))
        return reply(fail("Not allowed to open url " + *url));
    auto opened = m_backend->open_url(mailto_without_extra_fields(*url));
    if (!opened)
        return reply(fail(opened.error()));
    reply(Json(nullptr));
}

} // namespace vt
