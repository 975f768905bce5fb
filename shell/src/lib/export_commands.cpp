#include "lib/export_commands.hpp"

#include "file_export/atomic_write.hpp"
#include "framework/window.hpp"
#include "file_export/export_request.hpp"
#include "platform/save_dialog.hpp"

#include <future>

namespace vt {
namespace {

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
    auto promise = std::make_shared<std::promise<T>>();
    auto answer = promise->get_future();
    start([promise](T value) { promise->set_value(std::move(value)); });
    return answer.get();
}

} // namespace

Result<Json> desktop_save_export(IpcCall& call, Runtime& runtime, const ExportCommandServices& services) {
    auto request = read_export_save_request(call);
    if (!request)
        return fail(request.error());

    SaveDialogRequest dialog{"", request->file_name, {FileFilter{upper_ascii(request->extension), {request->extension}}}};
    auto chosen = await_answer<std::optional<std::string>>([&](auto answer) {
        runtime.run_on_main([&services, dialog = std::move(dialog), answer]() {
            ask_save_path(*services.dialogs, dialog, services.replace_question, answer);
        });
    });
    if (!chosen)
        return Json(false);

    auto written = await_answer<Result<void>>([&](auto answer) {
        runtime.spawn_blocking([path = std::move(*chosen), body = std::move(call.payload.bytes), answer]() {
            answer(save_export_path_with_privacy(path, body, FilePrivacy::Shared));
        });
    });
    if (!written)
        return fail(written.error());
    return Json(true);
}

Result<void> register_export_command_bodies(DesktopCommands& commands,
                                            std::shared_ptr<const ExportCommandServices> services) {
    if (auto registered = commands.register_body(
            "desktop_save_export",
            [services](const CommandArgs&, const CommandContext& context) {
                return desktop_save_export(context.call, context.runtime, *services);
            });
        !registered) {
        return registered;
    }
    return commands.register_body("desktop_export_pdf", [services](const CommandArgs& args,
                                                                   const CommandContext& context) -> Result<Json> {
        App& app = context.app;
        Window& window = context.window;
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
