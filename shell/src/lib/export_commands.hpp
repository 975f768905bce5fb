#pragma once

// desktop_save_export and desktop_export_pdf: what they need from the rest
// of the shell, and their registration.

#include "common/result.hpp"
#include "file_export/export_stream.hpp"
#include "framework/plugins/dialog/save_path_record.hpp"
#include "lib/desktop_commands.hpp"
#include "pdf_export/pdf_export.hpp"
#include "platform/dialogs.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vt {

struct ExportCommandServices {
    std::shared_ptr<DialogBackend> dialogs;
    // Asked before replacing a file whose name gained the filter's extension.
    std::function<std::string(const std::string& file_name)> replace_question;
    // The dialog plug-in's record of the paths its save dialog answered.
    std::shared_ptr<SavePathRecord> saved_paths;
    // Prints the calling window's page into a file (main thread).
    std::function<Result<void>(App& app, Window& window, const std::string& output_path,
                               std::function<void(Result<void>)> done)>
        print_window;
    PdfClock* clock = &system_pdf_clock();
    std::chrono::milliseconds pdf_timeout = PDF_EXPORT_TIMEOUT;
};

// Asks where to save (main thread), then writes atomically (blocking pool);
// true when written, false when the dialog was cancelled. The body bytes are
// moved out of the call.
Result<Json> desktop_save_export(IpcCall& call, Runtime& runtime, const ExportCommandServices& services);

// The page's own large exports, written while they are made (raw-bytes
// parts, in order, named by the stream id in this header).
inline constexpr std::string_view EXPORT_STREAM_HEADER = "x-vantrel-export-stream";

// Asks where to save as desktop_save_export does, then opens a stream onto a
// temporary file beside the chosen path: its id, or null when the dialog was
// cancelled.
Result<Json> desktop_export_stream_begin(IpcCall& call, Runtime& runtime, const ExportCommandServices& services,
                                         ExportStreams& streams);

// Writes the call's bytes as the stream's next part.
Result<Json> desktop_export_stream_append(IpcCall& call, Runtime& runtime, ExportStreams& streams);

// Also registers desktop_export_stream_begin and _append, and
// desktop_export_stream_commit and _abort {streamId}.
Result<void> register_export_command_bodies(DesktopCommands& commands,
                                            std::shared_ptr<const ExportCommandServices> services);

} // namespace vt
