#include "framework/plugins/opener/opener_plugin.hpp"

#include "common/text.hpp"
#include "framework/plugins/support/plugin_args.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace vt {
namespace {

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
        if (end == std::string_view::npos)
            break;
        query.remove_prefix(end + 1);
    }
    return kept;
}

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

void OpenerPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    if (command != "open_url")
        return reply(fail("Command plugin:opener|" + command + " not found"));
    const PluginArgs args(command, call.payload.json);
    auto url = args.string("url");
    if (!url)
        return reply(fail(url.error()));
    if (!args.value("with").is_null())
        return reply(fail("Not allowed to open url " + *url + " with another program"));
    if (!opener_scheme_allowed(*url) || !m_allowed(*url))
        return reply(fail("Not allowed to open url " + *url));
    auto opened = m_backend->open_url(mailto_without_extra_fields(*url));
    if (!opened)
        return reply(fail(opened.error()));
    reply(Json(nullptr));
}

} // namespace vt
