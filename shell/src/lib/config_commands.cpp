/*
 * Runs the pick, scan and restore commands for configuration files, each as one job on the
 * blocking pool while the calling thread waits for its answer. A job that needs the user posts a
 * dialog to the main thread and waits there in turn, so these bodies must not be called on the
 * main thread: the dialog they wait for could not be shown. Both restores turn the `files`
 * argument into byte views first, then ask, and write last. A dialog the user cancels during a
 * restore is answered with 0, not with a failure.
 */
#include "lib/config_commands.hpp"

#include "config_restore/dialog_copy.hpp"
#include "config_restore/home_mapping.hpp"
#include "config_restore/restore_files.hpp"
#include "lib/agent_workspace_scan.hpp"
#include "lib/config_scan.hpp"

#include <cstdlib>
#include <future>

namespace vt {

namespace {

// Runs `job` on the blocking pool and waits for its result.
template <typename Job> auto on_blocking_pool(Runtime& runtime, Job job) -> decltype(job()) {
    using R = decltype(job());
    // Shared between this frame and the task, because the waiting thread can wake and return while
    // set_value is still finishing. If the task is destroyed unrun, the last owner goes with it
    // and get() throws broken_promise instead of waiting forever.
    auto promise = std::make_shared<std::promise<R>>();
    auto result = promise->get_future();
    runtime.spawn_blocking([promise, job = std::move(job)]() mutable {
        try {
            promise->set_value(job());
        } catch (...) {
            // Carried over to the waiting thread, where get() throws it again; it does not escape
            // into the pool.
            promise->set_exception(std::current_exception());
        }
    });
    // Callers rely on this wait: their jobs capture locals by reference, which stay alive only
    // because this frame does not return before the job has settled.
    return result.get();
}

// Shows a dialog on the main thread and waits for its answer.
template <typename Answer, typename Show> Answer ask(Runtime& runtime, Show show) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answer = promise->get_future();
    runtime.run_on_main([promise, show = std::move(show)]() mutable {
        // The dialog may answer long after `show` has returned, so the callback holds its own
        // share of the promise. It must be called at most once, since a second set_value throws
        // std::future_error.
        show([promise](Answer value) { promise->set_value(std::move(value)); });
    });
    return answer.get();
}

bool confirmed(Runtime& runtime, DialogBackend& dialogs, std::string title, std::string message) {
    MessageDialogRequest request{std::move(title), std::move(message), MessageKind::Warning, MessageButtons::OkCancel};
    const auto pressed = ask<std::string>(
        runtime, [&dialogs, request](auto done) { dialogs.message(request, std::move(done)); });
    // Only the exact answer "Ok" counts as consent; every other text is a refusal.
    return pressed == "Ok";
}

Result<Json> files_answer(Result<std::vector<DesktopConfigFile>> files) {
    if (!files)
        return fail(files.error());
    return config_files_json(std::move(files).value());
}

// The `files` argument as views of the binary contents the bridge delivered.
Result<std::vector<DesktopConfigRestoreFile>> restore_files_argument(const CommandArgs& args) {
    std::vector<DesktopConfigRestoreFile> files;
    const Json* list = args.json("files");
    // No `files` argument gives an empty list, not an error. The home restore refuses such a list
    // later; the folder restore still asks for its folder.
    if (!list)
        return files;
    for (const auto& record : *list) {
        const auto path = record.find("path");
        const auto bytes = record.find("bytes");
        // find() on a record that is not an object finds nothing, so such a record fails with the
        // same message as one without a path.
        if (path == record.end() || !path->is_string())
            return fail(args.invalid_args_message("files", "every file needs a string `path`"));
        if (bytes == record.end() || !bytes->is_binary())
            return fail(args.invalid_args_message("files", "every file needs its `bytes` as binary content"));
        const auto& content = bytes->get_binary();
        // The path is copied but the span points into the JSON held by `args`, so `args` must stay
        // alive and unchanged until the files are written. The restores keep to this by waiting
        // for their job inside the call.
        files.push_back({path->get<std::string>(), std::span<const std::uint8_t>(content.data(), content.size())});
    }
    return files;
}

Result<Json> restore_to_folder(const CommandArgs& args, Runtime& runtime, DialogBackend& dialogs) {
    auto files = restore_files_argument(args);
    if (!files)
        return fail(files.error());
    const std::string locale = args.string("locale").value_or("en");
    return on_blocking_pool(runtime, [&]() -> Result<Json> {
        OpenDialogRequest request;
        request.directory = true;
        const auto chosen = ask<std::vector<std::string>>(
            runtime, [&dialogs, request](auto done) { dialogs.open(request, std::move(done)); });
        if (chosen.empty())
            return Json(0);
        const std::filesystem::path root = chosen.front();
        // The check depends on the chosen folder, so it can only follow the folder dialog. The
        // warning is shown only when it returns paths; the plan lines are left empty because only
        // title2 and message2 of the copy are used here.
        const auto risky = restore_config_high_risk_paths_under_home(root, *files);
        if (!risky.empty()) {
            const auto copy = restore_config_dialog_copy(locale, {}, risky);
            if (!confirmed(runtime, dialogs, copy.title2, copy.message2))
                return Json(0);
        }
        auto written = restore_config_files(root, *files);
        if (!written)
            return fail(written.error());
        return Json(*written);
    });
}

Result<Json> restore_to_home(const CommandArgs& args, Runtime& runtime, DialogBackend& dialogs) {
    auto files = restore_files_argument(args);
    if (!files)
        return fail(files.error());
    const std::string locale = args.string("locale").value_or("en");
    return on_blocking_pool(runtime, [&]() -> Result<Json> {
        // Refused before HOME is read and before anything is shown, so the user is never asked to
        // confirm a restore of nothing.
        if (files->empty())
            return fail("config_file_count_invalid");
        const char* home = std::getenv("HOME");
        if (!home)
            return fail("config_home_unavailable");
        const auto locations = HomeLocations::from_environment(home);
        // The plan takes over the list, so `*files` must not be read after this. The risk check,
        // the dialogs and the write all go by plan->files.
        auto plan = plan_config_home_restore(std::move(*files), locations);
        if (!plan)
            return fail(plan.error());
        std::vector<std::string> risky;
        for (const auto& file : plan->files) {
            if (restore_config_path_is_high_risk(file.path, locations.risk_layout()))
                risky.push_back(file.path);
        }
        // The first question is always asked and shows the plan's lines; the second follows only
        // for risky paths. With three planned files of which one is risky the user confirms twice,
        // with none risky once. Cancelling either one answers 0 before a byte is written.
        const auto copy = restore_config_dialog_copy(locale, plan->lines, risky);
        if (!confirmed(runtime, dialogs, copy.title1, copy.message1))
            return Json(0);
        if (!risky.empty() && !confirmed(runtime, dialogs, copy.title2, copy.message2))
            return Json(0);
        auto written = restore_config_files(home, plan->files);
        if (!written)
            return fail(written.error());
        return Json(*written);
    });
}

} // namespace

Result<void> register_config_command_bodies(DesktopCommands& commands, std::shared_ptr<DialogBackend> dialogs) {
    // The bodies that show dialogs each keep a share of the backend, so it lives at least as long
    // as they stay registered. The two scans ask nothing and capture nothing.
    const std::pair<std::string_view, CommandBody> bodies[] = {
        {"desktop_scan_config_files",
         [](const CommandArgs&, const CommandContext& context) {
             return on_blocking_pool(context.runtime, [] { return files_answer(scan_config_files()); });
         }},
        {"desktop_scan_agent_workspace_files",
         [](const CommandArgs&, const CommandContext& context) {
             return on_blocking_pool(context.runtime, [] { return files_answer(scan_agent_workspace_files()); });
         }},
        {"desktop_pick_config_files",
         [dialogs](const CommandArgs&, const CommandContext& context) {
             return on_blocking_pool(context.runtime, [&]() {
                 OpenDialogRequest request;
                 request.multiple = true;
                 const auto chosen = ask<std::vector<std::string>>(
                     context.runtime, [&dialogs = *dialogs, request](auto done) { dialogs.open(request, std::move(done)); });
                 // Cancelling is no special case here: an empty choice passes through the loop in
                 // pick_config_files and comes back as an empty list.
                 return files_answer(pick_config_files(chosen));
             });
         }},
        {"desktop_restore_config_files",
         [dialogs](const CommandArgs& args, const CommandContext& context) {
             return restore_to_folder(args, context.runtime, *dialogs);
         }},
        {"desktop_restore_config_files_to_home",
         [dialogs](const CommandArgs& args, const CommandContext& context) {
             return restore_to_home(args, context.runtime, *dialogs);
         }},
    };
    // Stops at the first name that is refused; bodies registered before it stay registered.
    for (const auto& [name, body] : bodies) {
        if (auto registered = commands.register_body(name, body); !registered)
            return registered;
    }
    return {};
}

} // namespace vt
