/*
 * Shows message, save and open dialogs with GTK without blocking the caller. Each method builds
 * its dialog over parent_window, hands it to on_response with a lambda, and returns. When the user
 * responds, the lambda reads the choice from the dialog and calls done, and only then is the
 * dialog destroyed. make_dialog_backend chooses between these dialogs and scripted answers.
 */
#include "platform/dialogs.hpp"

#include <gtk/gtk.h>

#include <cstdlib>

namespace vt {
namespace {

// The window the dialog belongs to: the application's visible top-level.
GtkWindow* parent_window() {
    // The list belongs to the caller but the windows in it do not, so only the list is freed
    // below.
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* parent = nullptr;
    for (GList* at = windows; at != nullptr; at = at->next) {
        auto* window = GTK_WINDOW(at->data);
        // Popups such as menus and tooltips are GtkWindows too and would make poor parents.
        if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL ||
            !gtk_widget_get_visible(GTK_WIDGET(window))) {
            continue;
        }
        // The first visible window is the fallback and an active one replaces it. With A visible
        // and B active, A is taken first and then B; with no visible window the result is null and
        // the dialog has no parent.
        if (parent == nullptr || gtk_window_is_active(window))
            parent = window;
    }
    g_list_free(windows);
    return parent;
}

// Runs the answer once the dialog responds, then destroys it; gtk_dialog_run
// would spin a nested loop instead.
template <typename Answer> void on_response(GtkWidget* dialog, Answer answer) {
    // The signal arrives after this function has returned, so the answer lives on the heap. The
    // closure's destroy notification deletes it when the handler is disconnected, so it is also
    // freed if the dialog goes away without a response.
    auto* held = new Answer(std::move(answer));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
            (*static_cast<Answer*>(data))(self, response);
            // Must follow the answer, which may still read file names from the dialog.
            gtk_widget_destroy(GTK_WIDGET(self));
        }),
        held, [](gpointer data, GClosure*) { delete static_cast<Answer*>(data); },
        static_cast<GConnectFlags>(0));
    gtk_widget_show_all(dialog);
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) {
            // Patterns are case-sensitive, so each extension is added twice: "pdf" gives "*.pdf"
            // and "*.PDF". A name ending in ".Pdf" matches neither.
            gchar* lower = g_ascii_strdown(extension.c_str(), -1);
            gchar* upper = g_ascii_strup(extension.c_str(), -1);
            gtk_file_filter_add_pattern(gtk_filter, (std::string("*.") + lower).c_str());
            gtk_file_filter_add_pattern(gtk_filter, (std::string("*.") + upper).c_str());
            g_free(lower);
            g_free(upper);
        }
        // The chooser takes over the filter's floating reference, so the filter is not released
        // here.
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

// GTK returns null when the selection has no local file name; that becomes an empty string. An
// accepted save can therefore answer an empty path, which differs from the nullopt of a cancelled
// one.
std::string chooser_path(GtkFileChooser* chooser) {
    gchar* name = gtk_file_chooser_get_filename(chooser);
    std::string path = name ? name : "";
    g_free(name);
    return path;
}

class GtkDialogs final : public DialogBackend {
  public:
    void message(const MessageDialogRequest& request, std::function<void(std::string)> done) override {
        const GtkMessageType type = request.kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                                    : request.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                                           : GTK_MESSAGE_INFO;
        const GtkButtonsType buttons = request.buttons == MessageButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                                       : request.buttons == MessageButtons::YesNo  ? GTK_BUTTONS_YES_NO
                                                                                   : GTK_BUTTONS_OK;
        // The message goes in as an argument to "%s", so a percent sign in it is shown as text and
        // not read as a format.
        GtkWidget* dialog = gtk_message_dialog_new(
            parent_window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            type, buttons, "%s", request.message.c_str());
        if (!request.title.empty())
            gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
        on_response(dialog, [done = std::move(done), kind = request.buttons](GtkDialog*, gint response) {
            switch (response) {
            case GTK_RESPONSE_OK:
                return done("Ok");
            case GTK_RESPONSE_YES:
                return done("Yes");
            case GTK_RESPONSE_NO:
                return done("No");
            case GTK_RESPONSE_CANCEL:
                return done("Cancel");
            // Closing the window without pressing a button arrives here, and the answer then
            // depends on the button set: a YesNo dialog answers "No".
            default:
                return done(dismissed_button(kind));
            }
        });
    }

    void save(const SaveDialogRequest& request,
              std::function<void(std::optional<std::string>)> done) override {
        GtkWidget* dialog =
            gtk_file_chooser_dialog_new(request.title.empty() ? nullptr : request.title.c_str(),
                                        parent_window(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                        GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        // The chooser asks before it sends the accept response, so an accepted path has already
        // been confirmed.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (request.default_path) {
            gchar* folder = g_path_get_dirname(request.default_path->c_str());
            gchar* name = g_path_get_basename(request.default_path->c_str());
            // A bare "notes.pdf" has the folder ".", which is not absolute, so the chooser keeps
            // its own folder and only the name is filled in. "/data/notes.pdf" sets both.
            if (g_path_is_absolute(folder))
                gtk_file_chooser_set_current_folder(chooser, folder);
            gtk_file_chooser_set_current_name(chooser, name);
            g_free(folder);
            g_free(name);
        }
        add_filters(chooser, request.filters);
        on_response(dialog, [done = std::move(done)](GtkDialog* self, gint response) {
            if (response != GTK_RESPONSE_ACCEPT)
                return done(std::nullopt);
            done(chooser_path(GTK_FILE_CHOOSER(self)));
        });
    }

    void open(const OpenDialogRequest& request, std::function<void(std::vector<std::string>)> done) override {
        const auto action =
            request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            request.title.empty() ? nullptr : request.title.c_str(), parent_window(), action, "_Cancel",
            GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_select_multiple(chooser, request.multiple);
        if (request.default_path)
            gtk_file_chooser_set_current_folder(chooser, request.default_path->c_str());
        // Filters match file names, so they are left out when a folder is being chosen.
        if (!request.directory)
            add_filters(chooser, request.filters);
        on_response(dialog, [done = std::move(done)](GtkDialog* self, gint response) {
            std::vector<std::string> paths;
            if (response == GTK_RESPONSE_ACCEPT) {
                // The caller owns the list and every string in it: each name is copied and freed
                // in the loop, then the list itself.
                GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(self));
                for (GSList* at = names; at != nullptr; at = at->next) {
                    paths.emplace_back(static_cast<const char*>(at->data));
                    g_free(at->data);
                }
                g_slist_free(names);
            }
            // Any response other than accept leaves the list empty, which is how cancelling is
            // reported.
            done(std::move(paths));
        });
    }
};

} // namespace

std::unique_ptr<DialogBackend> make_dialog_backend(DevelopmentBuild development) {
    if (development == DevelopmentBuild::Yes) {
        // The variable is read only in development builds, and an empty value counts as unset.
        if (const char* answers = std::getenv("VANTREL_TEST_DIALOG_ANSWERS");
            answers != nullptr && *answers != '\0') {
            return make_scripted_dialog_backend(answers);
        }
    }
    return std::make_unique<GtkDialogs>();
}

} // namespace vt
