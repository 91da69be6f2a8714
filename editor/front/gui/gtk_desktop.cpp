// Native dialogs through GTK 3, in this process and on the UI thread. GTK is
// started on first use, so a machine without it still runs the editor and
// only the dialogs report that they cannot open.
#include <gtk/gtk.h>

#include "editor/core/card_location.h"
#include "editor/front/gui/desktop.h"

namespace gui
{

namespace
{

using editor::Error;

// The three pickers share one path: Start, build a chooser, add what that dialog needs, then Run,
// which shows it, reads the answer and destroys it. Message does its own run and cleanup because
// it reads a button rather than a path. An error means GTK did not start; a cancelled picker is a
// success holding an empty optional.
class GtkDesktop final : public Desktop
{
  public:
    Result<std::optional<fs::path>> PickFolder(const std::string &title,
                                               const std::optional<fs::path> &start) override
    {
        // Must come before any widget is created, as GTK widgets cannot be built until GTK is
        // initialised.
        if (Status s = Start(); !s) return s.error();
        GtkWidget *dialog = gtk_file_chooser_dialog_new(
            title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
            GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
        if (start) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start->c_str());
        return Run(dialog);
    }

    Result<std::optional<fs::path>> PickFile(const std::string &title,
                                             const std::vector<FileFilter> &filters) override
    {
        if (Status s = Start(); !s) return s.error();
        GtkWidget *dialog = gtk_file_chooser_dialog_new(
            title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
            "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        AddFilters(dialog, filters);
        return Run(dialog);
    }

    Result<std::optional<fs::path>> SaveFile(const std::string &title,
                                             const std::vector<FileFilter> &filters,
                                             const std::string &suggested_name) override
    {
        if (Status s = Start(); !s) return s.error();
        GtkWidget *dialog = gtk_file_chooser_dialog_new(
            title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
            "_Save", GTK_RESPONSE_ACCEPT, nullptr);
        // The editor asks about replacing itself, after refusing its own file.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), FALSE);
        // Only fills in the name field; the user can still change it, so the returned path need
        // not end in suggested_name.
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name.c_str());
        AddFilters(dialog, filters);
        return Run(dialog);
    }

    Result<bool> Message(const std::string &title, const std::string &text,
                         MessageButtons buttons) override
    {
        if (Status s = Start(); !s) return s.error();
        // Any value other than Ok and OkCancel falls through to the Yes/No pair.
        const GtkButtonsType type = buttons == MessageButtons::Ok         ? GTK_BUTTONS_OK
                                    : buttons == MessageButtons::OkCancel ? GTK_BUTTONS_OK_CANCEL
                                                                          : GTK_BUTTONS_YES_NO;
        // The text goes in as an argument of "%s", since this parameter is a printf format: "100%
        // done" passed directly would be parsed for conversions.
        GtkWidget *dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                                   type, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        Drain();
        // True only for the affirmative button. Cancel, No and closing the window by its frame all
        // give false.
        return response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
    }

    // Does not go through Start, so a failed GTK start does not block it.
    Status Reveal(const fs::path &folder) override { return editor::card_location::reveal(folder); }

  private:
    // Starts GTK at most once and remembers the outcome, so after a failure each later dialog
    // returns the same error without another attempt.
    Status Start()
    {
        if (!m_tried) {
            m_tried = true;
            // The _check variant reports failure by its return value, where gtk_init would end the
            // whole process.
            m_started = gtk_init_check(nullptr, nullptr);
        }
        if (!m_started) return Error("Cannot show the dialog: GTK could not start on this display");
        return editor::Ok{};
    }

    // Adds one entry to the chooser's filter list per FileFilter; a file matches an entry if any
    // of its extensions does. Extensions are given without the dot, as "srm".
    static void AddFilters(GtkWidget *dialog, const std::vector<FileFilter> &filters)
    {
        for (const FileFilter &f : filters) {
            GtkFileFilter *filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const std::string &ext : f.extensions) {
                // Kept out of the bracket expansion below, which would turn it into "*.[**]" and
                // match only names ending in a literal ".*".
                if (ext == "*") {
                    gtk_file_filter_add_pattern(filter, "*");
                    continue;
                }
                // Either letter case: "*.[sS][rR][mM]".
                std::string pattern = "*.";
                // A character without letter case is simply doubled: "1" becomes "[11]", which
                // still matches just "1".
                for (char c : ext)
                    pattern += std::string("[") + static_cast<char>(g_ascii_tolower(c)) +
                               static_cast<char>(g_ascii_toupper(c)) + "]";
                gtk_file_filter_add_pattern(filter, pattern.c_str());
            }
            // The new filter has a floating reference that the chooser takes over, so it is not
            // released here.
            gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
        }
    }

    // Blocks until the dialog closes, and takes over the widget: callers must not touch it
    // afterwards.
    static Result<std::optional<fs::path>> Run(GtkWidget *dialog)
    {
        std::optional<fs::path> chosen;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            // Null when the selection has no local path, which then looks the same to the caller
            // as a cancel. The string is GTK's allocation and is freed once copied.
            if (gchar *name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                chosen = fs::path(name);
                g_free(name);
            }
        }
        gtk_widget_destroy(dialog);
        Drain();
        return chosen;
    }

    // Lets GTK take the closed dialog off the screen before the next frame.
    static void Drain()
    {
        // The check comes first because gtk_main_iteration waits for an event when none is
        // pending.
        while (gtk_events_pending())
            gtk_main_iteration();
    }

    bool m_tried = false;
    bool m_started = false;
};

} // namespace

// One instance serves the whole program, so the outcome of starting GTK is shared by all callers.
// Constructing it does not start GTK.
Desktop &NativeDesktop()
{
    static GtkDesktop desktop;
    return desktop;
}

} // namespace gui
