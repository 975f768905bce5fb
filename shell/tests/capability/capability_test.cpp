/*
 * Checks which commands and URLs the application's capability lets through. The tests build it
 * from one set of origins, then ask about plugin commands from a given caller, URLs to fetch, or
 * URLs to hand to the system opener. Accepted forms stand beside near misses, such as a look-alike
 * host, another port or a trailing space, and a failing input is printed with its expectation.
 */
#include "framework/capability/capability.hpp"

#include <gtest/gtest.h>

using namespace vt;

namespace {

// app_origin is where a permitted caller must come from; the other three are the origins that the
// fetch tests expect to be reachable.
const CapabilityOrigins origins{
    .app_origin = "vantrel://localhost",
    .service = "https://svc.example.com",
    .image_host = "https://img.example.net",
    .development = "http://localhost:5173",
};

// The caller that the grants are meant for. The test of refused callers changes one of its three
// fields at a time.
const IpcCaller main_window{.window_label = "main", .origin = "vantrel://localhost", .top_frame = true};

} // namespace

TEST(Capability, resolves_exactly_the_granted_table) {
    const auto capability = make_app_capability(origins);
    // An exact count, so a command added to or dropped from the grants fails here until the number
    // is changed on purpose.
    EXPECT_EQ(capability.commands.size(), 112u);
    EXPECT_TRUE(capability.commands.contains(std::string(framework_version_command)));
}

TEST(Capability, grants_the_page_commands_and_refuses_the_rest) {
    const auto capability = make_app_capability(origins);
    for (const char* granted :
         {"plugin:sql|select", "plugin:sql|execute", "plugin:sql|load", "plugin:sql|close",
          "plugin:http|fetch", "plugin:dialog|message", "plugin:dialog|save", "plugin:opener|open_url",
          "plugin:process|restart", "plugin:event|listen", "plugin:window|inner_size",
          "plugin:window|is_maximized", "plugin:app|version", "plugin:deep-link|get_current",
          "plugin:updater|download_and_install"}) {
        EXPECT_TRUE(check_plugin_call(capability, main_window, granted)) << granted;
    }
    // Grants go by command, not by plugin: dialog|message passes above while dialog|ask is refused
    // here. Names are compared whole and untrimmed, so "plugin:sql|select " with its trailing
    // space fails although the same name without it is granted.
    for (const char* refused :
         {"plugin:window|close", "plugin:window|set_title", "plugin:window|minimize", "plugin:process|exit",
          "plugin:dialog|confirm", "plugin:dialog|ask", "plugin:app|app_hide", "plugin:sql|drop",
          "plugin:deep-link|register", "plugin:log|log", "plugin:fs|read_file", "plugin:window|Close",
          "plugin:sql|select ", "window|close"}) {
        EXPECT_FALSE(check_plugin_call(capability, main_window, refused)) << refused;
    }
}

TEST(Capability, refusal_names_the_command_and_its_permission) {
    const auto refused = check_plugin_call(make_app_capability(origins), main_window, "plugin:window|close");
    // Must be fatal, since error() is read next and has a meaning only for a refusal.
    ASSERT_FALSE(refused);
    // The permission is built from the plugin and the command: window|close gives
    // window:allow-close.
    EXPECT_EQ(refused.error(), "plugin:window|close not allowed. Permissions associated with this command: "
                               "window:allow-close");
}

TEST(Capability, refuses_other_windows_origins_and_sub_frames) {
    const auto capability = make_app_capability(origins);
    const IpcCaller callers[] = {
        {.window_label = "other", .origin = "vantrel://localhost", .top_frame = true},
        {.window_label = "main", .origin = "https://svc.example.com", .top_frame = true},
        {.window_label = "main", .origin = "vantrel://localhost.evil", .top_frame = true},
        {.window_label = "main", .origin = "vantrel://localhost", .top_frame = false},
    };
    for (const auto& caller : callers) {
        EXPECT_FALSE(check_plugin_call(capability, caller, "plugin:sql|select"))
            << caller.window_label << " " << caller.origin << " " << caller.top_frame;
    }
}

// A URL and the answer expected for it, used by both the fetch and the opener tests.
struct UrlCase {
    const char* url;
    bool allowed;
};

TEST(Capability, http_scope_matches_parsed_origins_only) {
    const auto capability = make_app_capability(origins);
    const UrlCase cases[] = {
        {"https://svc.example.com/api/documents/1?x=1", true},
        {"https://svc.example.com", true},
        {"https://SVC.Example.com:443/api", true},
        {"https://img.example.net/images/u/a/1.png", true},
        {"http://localhost:5173/src/main.tsx", true},
        {"https://svc.example.com/../../etc", true}, // still the same origin
        {"https://other.example.com/api", false},
        {"https://svc.example.com.evil.net/api", false},
        {"https://svc.example.com@evil.net/api", false},
        {"https://user:pw@svc.example.com/api", false},
        {"https://evil.net/svc.example.com/api", false},
        {"https://evil.net/?u=https://svc.example.com/", false},
        {"https://svc.example.com\\@evil.net/", false},
        {"http://svc.example.com/api", false},
        {"https://svc.example.com:8443/api", false},
        {"http://localhost:5174/", false},
        {"ftp://svc.example.com/", false},
        {"file:///etc/passwd", false},
        {"svc.example.com/api", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(http_url_allowed(capability, c.url), c.allowed) << c.url;
}

TEST(Capability, release_builds_have_no_development_origin) {
    // A changed copy, as origins is shared by the other tests. The localhost URL allowed in the
    // scope test above must now be refused, while the service stays reachable.
    auto release = origins;
    release.development.reset();
    const auto capability = make_app_capability(release);
    EXPECT_FALSE(http_url_allowed(capability, "http://localhost:5173/src/main.tsx"));
    EXPECT_TRUE(http_url_allowed(capability, "https://svc.example.com/api"));
}

TEST(Capability, opener_allows_web_mail_and_phone_urls_only) {
    const auto capability = make_app_capability(origins);
    const UrlCase cases[] = {
        {"https://example.org/page", true},
        {"http://example.org", true},
        {"HTTPS://example.org/", true},
        {"mailto:someone@example.org", true},
        {"tel:+331234", true},
        {"file:///home/user/doc.md", false},
        {"/home/user/doc.md", false},
        {"~/doc.md", false},
        {"javascript:alert(1)", false},
        {"vantrel://localhost/index.html", false},
        {"https:/example.org", false},
        {"https://user@example.org/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opener_url_allowed(capability, c.url), c.allowed) << c.url;
}
