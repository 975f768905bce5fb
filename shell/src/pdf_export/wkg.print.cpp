/*
 * Prints a web view to a PDF through a WebKit print operation configured in advance.
 * export_platform_pdf checks the path and window, builds the print settings and page setup, and
 * hands a heap-allocated job to two signal handlers. on_failed only records the message;
 * on_finished reports the outcome and releases the job and the operation. Failures found before
 * the job exists are returned, and done is then not called.
 */
#include "pdf_export/wkg.print.hpp"

#include <memory>
#include <optional>

namespace vt {
namespace {

// The print style sheet's page margins.
constexpr double PRINT_MARGIN_TOP_BOTTOM_MM = 18;
// On A4, 210 mm wide, this leaves 210 - 2 * 16 = 178 mm for text.
constexpr double PRINT_MARGIN_SIDES_MM = 16;

// The job keeps itself alive until one of its signals has answered.
struct PrintJob {
    WebKitPrintOperation* operation = nullptr;
    std::function<void(Result<void>)> done;
    // Empty means success when "finished" arrives.
    std::optional<Result<void>> failure;
};

// Must not call done or free the job: on_finished still runs afterwards and does both.
void on_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    job->failure = fail(error && error->message ? error->message : "pdf_export_failed");
}

// "failed" is followed by "finished"; the job ends there either way.
void on_finished(WebKitPrintOperation* operation, gpointer data) {
    // Takes ownership back from the signal data; the job is deleted when this handler returns,
    // after done has run.
    std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
    job->done(job->failure ? std::move(*job->failure) : Result<void>());
    g_signal_handlers_disconnect_by_data(operation, data);
    g_object_unref(operation);
}

} // namespace

Result<void> export_platform_pdf(WebKitWebView* web_view, const std::string& path,
                                 std::function<void(Result<void>)> done) {
    // With an explicit length, a null byte inside the path fails this check too.
    if (!g_utf8_validate(path.c_str(), static_cast<gssize>(path.size()), nullptr))
        return fail("pdf_path_invalid_unicode");
    GtkWidget* toplevel = web_view ? gtk_widget_get_toplevel(GTK_WIDGET(web_view)) : nullptr;
    // For a view outside any window, GTK returns the topmost widget it finds, which need not be a
    // window, hence the second test.
    if (!toplevel || !gtk_widget_is_toplevel(toplevel))
        return fail("pdf_export_window_missing");

    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        std::string message = error ? error->message : "pdf_path_invalid_unicode";
        g_clear_error(&error);
        return fail(message);
    }

    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    // The settings hold their own copy of the string.
    g_free(uri);

    // WebKitGTK neither scales to the page width nor applies the print
    // style sheet's @page margins: the page setup carries those margins, so
    // the text is laid out inside them.
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    GtkPageSetup* page = gtk_page_setup_new();
    gtk_page_setup_set_paper_size(page, a4);
    gtk_page_setup_set_orientation(page, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(page, PRINT_MARGIN_TOP_BOTTOM_MM, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(page, PRINT_MARGIN_TOP_BOTTOM_MM, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(page, PRINT_MARGIN_SIDES_MM, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(page, PRINT_MARGIN_SIDES_MM, GTK_UNIT_MM);
    gtk_print_settings_set_paper_size(settings, a4);
    gtk_paper_size_free(a4);

    WebKitPrintOperation* operation = webkit_print_operation_new(web_view);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, page);
    // The operation keeps its own references to both objects.
    g_object_unref(settings);
    g_object_unref(page);

    auto* job = new PrintJob{operation, std::move(done), std::nullopt};
    g_signal_connect(operation, "failed", G_CALLBACK(on_failed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(on_finished), job);
    webkit_print_operation_print(operation);
    return {};
}

} // namespace vt
