/*
 * Finds, downloads and installs updates in steps the page drives. A check walks the endpoints for
 * a manifest and, when it holds an offer, stores a HeldUpdate in the resource table and answers
 * its rid. Later commands look that object up by rid and work on it in a runtime task under its
 * mutex: download fills the bytes, install consumes what a download left there. Tasks share the
 * plug-in's cancel token, so stopping the plug-in reaches requests still running.
 */
#include "framework/plugins/updater/updater_plugin.hpp"

#include "framework/plugins/support/plugin_args.hpp"
#include "lib/updater_install.hpp"
#include "lib/updater_manifest.hpp"

#include <mutex>

namespace vt {
namespace {

struct HeldUpdate final : Resource {
    updater::OfferedUpdate offer;
    std::mutex mutex; // one download or install at a time
    // Empty until a download succeeds. A later download that fails leaves earlier bytes in place,
    // as the assignment comes after its checks.
    std::optional<std::vector<std::uint8_t>> bytes;
};

// A manifest is a few kilobytes; anything much larger is not one.
constexpr std::uint64_t max_manifest_bytes = std::uint64_t{1} << 20;

http::UrlCheck web_urls(bool https_only) {
    return [https_only](std::string_view url) {
        return url.rfind("https://", 0) == 0 || (!https_only && url.rfind("http://", 0) == 0);
    };
}

// A timeout that is absent, null, negative, fractional or text counts as not given instead of
// failing the command; 30000 becomes 30 seconds.
std::optional<std::chrono::milliseconds> timeout_of(const PluginArgs& args) {
    const Json& timeout = args.value("timeout");
    if (!timeout.is_number_unsigned())
        return std::nullopt;
    return std::chrono::milliseconds(timeout.get<std::uint64_t>());
}

// The first endpoint with a 2xx answer decides: if its manifest does not parse, that error is
// returned and later endpoints are not asked. When none answers with 2xx, the last failure is
// reported, so a refused connection followed by a 404 gives "update_check_failed: status 404".
Result<updater::UpdateManifest> fetch_manifest(const UpdaterPluginOptions& options,
                                               std::optional<std::chrono::milliseconds> timeout,
                                               const http::CancelToken& closing) {
    const auto& endpoints = options.endpoints;
    // Stays the answer when the endpoint list is empty, because the loop then never replaces it.
    std::string last_error = "update_endpoint_missing";
    for (const auto& endpoint : endpoints) {
        http::HttpRequest request;
        request.url = endpoint;
        request.timeout = timeout;
        request.headers = {{"Accept", "application/json"}};
        request.max_body_bytes = max_manifest_bytes;
        auto response = http::send_http_request(request, web_urls(options.https_only), closing);
        if (!response) {
            last_error = response.error();
            continue;
        }
        if (response->status < 200 || response->status > 299) {
            last_error = "update_check_failed: status " + std::to_string(response->status);
            continue;
        }
        return updater::parse_update_manifest(std::string(response->body.begin(), response->body.end()));
    }
    return fail(last_error);
}

// Runs with update.mutex held by the caller. A failure returns before "Finished" is emitted, so
// the page learns of it from the reply and not from the channel.
Result<void> download(HeldUpdate& update, std::uint32_t rid, const UpdaterPluginOptions& options,
                      std::optional<std::chrono::milliseconds> timeout, const http::CancelToken& closing) {
    EventSink& events = *options.events;
    const std::string channel = std::string(UPDATE_DOWNLOAD_EVENT_PREFIX) + std::to_string(rid);
    http::HttpRequest request;
    request.url = update.offer.release.url;
    request.timeout = timeout;
    request.headers = {{"Accept", "application/octet-stream"}};
    request.max_body_bytes = options.max_download_bytes;
    http::TransferObserver observer{
        [&](std::optional<std::uint64_t> length) {
            events.emit(channel, {{"event", "Started"},
                                  {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
        },
        [&](std::size_t chunk) {
            events.emit(channel, {{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
        },
    };
    auto response = http::send_http_request(request, web_urls(options.https_only), closing, &observer);
    if (!response)
        return fail(response.error());
    if (response->status < 200 || response->status > 299) {
        return fail("update_download_failed: status " + std::to_string(response->status));
    }
    // Stored before "Finished" goes out. An install the page starts on that event still waits for
    // the mutex until this task ends.
    update.bytes = std::move(response->body);
    events.emit(channel, {{"event", "Finished"}});
    return {};
}

} // namespace

void UpdaterPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    const PluginArgs args(command, call.payload.json);
    if (command == "check") {
        // The task copies the options and the shared token, so it does not depend on the plug-in
        // object. The timeout is read now because args only refers to the call's JSON, which is
        // gone once invoke returns.
        return m_options.runtime->spawn(
            [options = m_options, closing = m_closing, timeout = timeout_of(args), reply = std::move(reply)]() {
                // Without a key nothing could be verified, so nothing is offered.
                if (options.public_key.empty())
                    return reply(fail("update_public_key_missing"));
                auto manifest = fetch_manifest(options, timeout, *closing);
                if (!manifest)
                    return reply(fail(manifest.error()));
                auto offered = updater::offered_update(*manifest, options.current_version, options.platform);
                if (!offered)
                    return reply(fail(offered.error()));
                // No error and no offer: null tells the page there is nothing to install.
                if (!*offered)
                    return reply(Json(nullptr));
                auto held = std::make_shared<HeldUpdate>();
                held->offer = std::move(**offered);
                Json answer = {{"currentVersion", held->offer.current_version},
                               {"version", held->offer.version},
                               {"date", held->offer.date ? Json(*held->offer.date) : Json(nullptr)},
                               {"body", held->offer.body}};
                answer["rid"] = options.resources->add(held);
                reply(std::move(answer));
            });
    }

    // The combined command sets both flags, so its download and install run in one task under one
    // lock, with no other command on that update in between.
    const bool fetch = command == "download" || command == "download_and_install";
    const bool install = command == "install" || command == "download_and_install";
    if (!fetch && !install)
        return reply(fail("Command plugin:updater|" + command + " not found"));
    auto rid = args.rid();
    if (!rid)
        return reply(fail(rid.error()));
    // An id that exists but belongs to another kind of resource also gives null here, and gets the
    // same message as an unknown id.
    auto held = m_options.resources->get<HeldUpdate>(*rid);
    if (!held)
        return reply(fail("resource id " + std::to_string(*rid) + " is invalid"));

    // The captured pointer keeps the update alive even if the page closes its rid while the task
    // waits or runs.
    m_options.runtime->spawn([options = m_options, closing = m_closing, held, rid = *rid, fetch, install,
                              timeout = timeout_of(args), reply = std::move(reply)]() {
        // Held to the end of the task: a second command for the same rid blocks its thread until
        // the first is done, while other updates go on.
        std::lock_guard lock(held->mutex);
        if (fetch) {
            if (auto downloaded = download(*held, rid, options, timeout, *closing); !downloaded) {
                return reply(fail(downloaded.error()));
            }
        }
        if (install) {
            if (!held->bytes)
                return reply(fail("update_not_downloaded"));
            auto installed = updater::install_verified_release(
                options.program, *held->bytes, held->offer.release.signature, options.public_key,
                {options.current_version, held->offer.version, held->offer.release.url});
            if (!installed)
                return reply(fail(installed.error()));
        }
        reply(Json(nullptr));
    });
}

} // namespace vt
