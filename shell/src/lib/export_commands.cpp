/*
 * Saves exported content to a file the user chooses, either whole or as a stream of appended
 * chunks, and starts the PDF export. A whole save and a stream's begin share their first steps:
 * read the request, ask for the path on the main thread, then do the file work on the blocking
 * pool. The stream commands work on one shared ExportStreams and find their stream by its id. The
 * calling thread waits at each step, so these bodies must run off the main thread.
 */
#include "lib/export_commands.hpp"

#include "file_export/atomic_write.hpp"
#include "file_export/export_stream.hpp"
#include "framework/window.hpp"
#include "file_export/export_request.hpp"
#include "platform/save_dialog.hpp"

#include <future>

namespace vt {
namespace {

// Changes only the bytes a to z, whatever the locale: "csv" becomes "CSV", while digits and the
// bytes of multi-byte UTF-8 characters pass unchanged.
std::string upper_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Runs work on the runtime's main thread or blocking pool and waits for its
// answer. A task dropped unrun (the loop ended) answers broken_promise, which
// the dispatcher turns into a failure string.
template <typename T, typename Start> T await_answer(Start start) {
    // Shared because `start` only schedules the work: the callback settles the promise on another
    // thread, possibly while this frame is already returning.
    auto promise = std::make_shared<std::promise<T>>();
    auto answer = promise->get_future();
    start([promise](T value) { promise->set_value(std::move(value)); });
    return answer.get();
}

// Asks where to save the request's file (main thread); nothing when the
// dialog was cancelled.
std::optional<std::string> choose_export_path(const ExportSaveRequest& request, Runtime& runtime,
                                              const ExportCommandServices& services) {
    // The upper-case form is only the filter's label; the extension itself is passed on as the
    // request gave it.
    SaveDialogRequest dialog{"", request.file_name, {FileFilter{upper_ascii(request.extension), {request.extension}}}};
    return await_answer<std::optional<std::string>>([&](auto answer) {
        runtime.run_on_main([&services, dialog = std::move(dialog), answer]() {
            ask_save_path(*services.dialogs, dialog, services.replace_question, answer);
        });
    });
}

// The answer is delivered as a value, so `work` must return something; a job with nothing to say
// returns a dummy, as the abort command does.
template <typename Work> auto on_blocking_pool(Runtime& runtime, Work work) {
    using Answer = decltype(work());
    return await_answer<Answer>([&](auto answer) {
        runtime.spawn_blocking([work = std::move(work), answer]() mutable { answer(work()); });
    });
}

// The pointer leads into call.headers and is valid only while the call is; the append command
// copies the id before handing it to the pool.
const std::string* stream_header(const IpcCall& call) {
    const auto found = call.headers.find(std::string(EXPORT_STREAM_HEADER));
    return found == call.headers.end() ? nullptr : &found->second;
}

} // namespace

Result<Json> desktop_save_export(IpcCall& call, Runtime& runtime, const ExportCommandServices& services) {
    // Read before the dialog, so a bad request fails without bothering the user, and before the
    // payload is moved out of the call further down.
    auto request = read_export_save_request(call);
    if (!request)
        return fail(request.error());

    auto chosen = choose_export_path(*request, runtime, services);
    // Cancelling is an ordinary outcome: the page gets false here, true after a write, and a
    // failure only when something went wrong.
    if (!chosen)
        return Json(false);

    // The payload is moved, not copied, which spares a second copy of a large export. After this
    // call.payload.bytes must not be used.
    auto written = await_answer<Result<void>>([&](auto answer) {
        runtime.spawn_blocking([path = std::move(*chosen), body = std::move(call.payload.bytes), answer]() {
            answer(save_export_path_with_privacy(path, body, FilePrivacy::Shared));
        });
    });
    if (!written)
        return fail(written.error());
    return Json(true);
}

Result<Json> desktop_export_stream_begin(IpcCall& call, Runtime& runtime, const ExportCommandServices& services,
                                         ExportStreams& streams) {
    auto request = read_export_save_request(call);
    if (!request)
        return fail(request.error());
    auto chosen = choose_export_path(*request, runtime, services);
    // Null tells the page that the dialog was cancelled and no stream exists; otherwise it gets
    // the value from begin.
    if (!chosen)
        return Json(nullptr);
    auto begun = on_blocking_pool(runtime, [&streams, path = std::move(*chosen)]() {
        return streams.begin(path, FilePrivacy::Shared);
    });
    if (!begun)
        return fail(begun.error());
    return Json(*begun);
}

Result<Json> desktop_export_stream_append(IpcCall& call, Runtime& runtime, ExportStreams& streams) {
    const std::string* id = stream_header(call);
    // The payload is the chunk itself, so the id travels in a header. Without one the append fails
    // before touching any stream.
    if (!id)
        return fail("export_stream_unknown");
    if (!call.payload.is_bytes)
        return fail("export_payload_must_be_binary");
    // The chunk is moved into the job and the id copied. Waiting for the job means a failed write
    // is reported to the very append that caused it.
    auto written = on_blocking_pool(runtime, [&streams, id = *id, bytes = std::move(call.payload.bytes)]() {
        return streams.append(id, bytes);
    });
    if (!written)
        return fail(written.error());
    return Json(nullptr);
}

Result<void> register_export_command_bodies(DesktopCommands& commands,
                                            std::shared_ptr<const ExportCommandServices> services) {
    // Each body that needs the services keeps its own share, so they outlive this function. A
    // refused name ends the registration at once and leaves the earlier bodies in place.
    if (auto registered = commands.register_body(
            "desktop_save_export",
            [services](const CommandArgs&, const CommandContext& context) {
                return desktop_save_export(context.call, context.runtime, *services);
            });
        !registered) {
        return registered;
    }
    // One set of streams for begin, append, commit and abort, since a stream has to survive from
    // one command to the next. It lives as long as any of these bodies holds a share.
    auto streams = std::make_shared<ExportStreams>();
    if (auto registered = commands.register_body(
            "desktop_export_stream_begin",
            [services, streams](const CommandArgs&, const CommandContext& context) {
                return desktop_export_stream_begin(context.call, context.runtime, *services, *streams);
            });
        !registered) {
        return registered;
    }
    if (auto registered = commands.register_body(
            "desktop_export_stream_append",
            [streams](const CommandArgs&, const CommandContext& context) {
                return desktop_export_stream_append(context.call, context.runtime, *streams);
            });
        !registered) {
        return registered;
    }
    if (auto registered = commands.register_body(
            "desktop_export_stream_commit",
            [streams](const CommandArgs& args, const CommandContext& context) -> Result<Json> {
                // Capturing `streams` by reference is enough, because the body waits for the job
                // before it returns.
                auto committed = on_blocking_pool(context.runtime, [&streams, id = args.string("streamId").value_or("")]() {
                    return streams->commit(id);
                });
                if (!committed)
                    return fail(committed.error());
                return Json(true);
            });
        !registered) {
        return registered;
    }
    if (auto registered = commands.register_body(
            "desktop_export_stream_abort",
            [streams](const CommandArgs& args, const CommandContext& context) -> Result<Json> {
                on_blocking_pool(context.runtime, [&streams, id = args.string("streamId").value_or("")]() {
                    streams->abort(id);
                    // Only there to give the waiting thread a value; the outcome of abort is not
                    // reported and the page gets null.
                    return true;
                });
                return Json(nullptr);
            });
        !registered) {
        return registered;
    }
    return commands.register_body("desktop_export_pdf", [services](const CommandArgs& args,
                                                                   const CommandContext& context) -> Result<Json> {
        // Bound to the objects themselves because the print callback below must not refer to
        // `context`, which belongs to this one call.
        App& app = context.app;
        Window& window = context.window;
        // Gathers what export_pdf needs. Printing reports through `done` and not through a return
        // value, so it may finish after the callback has returned; the captured `services` share
        // keeps print_window's owner alive with the callback.
        PdfExportServices pdf{context.runtime, *services->saved_paths,
                              [services, &app, &window](const std::string& output,
                                                        std::function<void(Result<void>)> done) {
                                  return services->print_window(app, window, output, std::move(done));
                              },
                              *services->clock, services->pdf_timeout};
        return export_pdf(window.label(), args.string("path").value_or(""), pdf);
    });
}

} // namespace vt
