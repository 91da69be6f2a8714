// The open-file dialog: GTK 3 in-process, started on first use, or, for
// tests, answered from the script named by SDL3L_FILE_DIALOG_SCRIPT (and its
// titles logged where SDL3L_FILE_DIALOG_LOG says).
#define SDL3LAYER_IMPL
#include <SDL.h>

#include <SDL3/SDL_dialog.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Shows an open-file dialog and hands the chosen paths to the caller's callback before the call
// returns. Both entry points lead to ShowOpen, which first lets a script answer and otherwise runs
// a GTK dialog to its end. The callback gets a null-terminated list of paths, an empty list when
// nothing was chosen, or a null list on failure with the SDL error set. The script position is
// kept between dialogs, so successive dialogs take successive lines.
std::string s_script; // the script being answered from
int s_script_line;    // its next answer

void Answer(SDL3L_DialogFileCallback callback, void *userdata,
            const std::vector<std::string> &paths)
{
    // The list holds pointers into paths, so the callback must copy what it wants to keep. No
    // paths still gives a valid list with just the terminator. The -1 says that the filter in use
    // is not known.
    std::vector<const char *> list;
    for (const std::string &path : paths)
        list.push_back(path.c_str());
    list.push_back(nullptr);
    callback(userdata, list.data(), -1);
}

// The script's answer for this dialog; false when there is no script.
bool Scripted(SDL3L_DialogFileCallback callback, void *userdata, const char *title)
{
    const char *script = SDL_getenv("SDL3L_FILE_DIALOG_SCRIPT");
    if (!script || !*script) return false;
    // Another script is answered from its first line.
    if (s_script != script) {
        s_script = script;
        s_script_line = 0;
    }
    // What the dialog would have shown, for the test to read.
    const char *log = SDL_getenv("SDL3L_FILE_DIALOG_LOG");
    // Appending keeps the titles of earlier dialogs. A log that cannot be opened is skipped and
    // the dialog is still answered.
    if (log && *log) {
        if (FILE *out = std::fopen(log, "a")) {
            std::fprintf(out, "%s\n", title);
            std::fclose(out);
        }
    }
    FILE *file = std::fopen(script, "r");
    std::string line;
    bool found = false;
    if (file) {
        // The file is read from the top for each dialog, and index counts the line ends passed
        // until it reaches the wanted line. Carriage returns are left out, so scripts with Windows
        // line ends work too.
        int index = 0, c;
        std::string current;
        while ((c = std::fgetc(file)) != EOF) {
            if (c == '\n') {
                if (index++ == s_script_line) {
                    line = current;
                    found = true;
                    break;
                }
                current.clear();
            } else if (c != '\r') {
                current += char(c);
            }
        }
        // The last line may lack a line end. After the loop index is the number of that unfinished
        // line, which counts as an answer if it has text.
        if (!found && index == s_script_line && !current.empty()) {
            line = current;
            found = true;
        }
        std::fclose(file);
    }
    // The position advances even when this dialog fails, so a "!" line is used up like another
    // answer.
    ++s_script_line;
    if (!found || line == "!") {
        SDL_SetError(found ? "Scripted dialog failure" : "The dialog script has no answer left");
        callback(userdata, nullptr, -1);
        return true;
    }
    std::vector<std::string> paths;
    size_t start = 0;
    // Tabs separate the paths: "a.png", a tab and "b.png" give two. Empty pieces are skipped, so
    // an empty line gives no paths and stands for a cancelled dialog.
    while (start < line.size()) {
        const size_t tab = line.find('\t', start);
        const size_t end = tab == std::string::npos ? line.size() : tab;
        if (end > start) paths.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    Answer(callback, userdata, paths);
    return true;
}

// Handles the GTK events already waiting. No GTK main loop runs between dialogs, so without this a
// destroyed dialog could stay on the screen.
void Drain()
{
    while (gtk_events_pending())
        gtk_main_iteration();
}

const char *const kDefaultTitle = "Open File";

void ShowOpen(SDL3L_DialogFileCallback callback, void *userdata,
              const SDL3L_DialogFileFilter *filters, int nfilters, const char *default_location,
              bool allow_many, const char *title)
{
    if (!callback) return;
    // The script is tried before GTK is started, so scripted runs need no display.
    if (Scripted(callback, userdata, title)) return;
    static int s_gtk = 0; // 0 not tried, 1 ready, -1 unavailable
    // The result is remembered, so a failed start is not tried again and later dialogs fail at
    // once.
    if (s_gtk == 0) s_gtk = gtk_init_check(nullptr, nullptr) ? 1 : -1;
    if (s_gtk < 0) {
        SDL_SetError("GTK could not start");
        callback(userdata, nullptr, -1);
        return;
    }
    GtkWidget *dialog =
        gtk_file_chooser_dialog_new(title, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, allow_many);
    if (default_location) gtk_file_chooser_set_current_folder(chooser, default_location);
    for (int i = 0; i < nfilters && filters; ++i) {
        GtkFileFilter *filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, filters[i].name);
        // A filter without a pattern matches all files.
        std::string pattern = filters[i].pattern ? filters[i].pattern : "*";
        size_t start = 0;
        // Walks the extensions between semicolons. At the last one end equals the pattern's size,
        // so start moves one past it and the loop stops.
        while (start <= pattern.size()) {
            const size_t end = std::min(pattern.find(';', start), pattern.size());
            const std::string ext = pattern.substr(start, end - start);
            if (ext == "*")
                gtk_file_filter_add_pattern(filter, "*");
            else if (!ext.empty()) {
                std::string glob = "*.";
                // GTK's glob patterns respect case, so letters become a two-letter set and other
                // characters stay as they are: "mp3" gives "*.[mM][pP]3".
                for (char c : ext) {
                    const char lower = char(std::tolower((unsigned char)c));
                    const char upper = char(std::toupper((unsigned char)c));
                    glob +=
                        lower == upper ? std::string(1, c) : std::string("[") + lower + upper + "]";
                }
                gtk_file_filter_add_pattern(filter, glob.c_str());
            }
            start = end + 1;
        }
        // The chooser takes over the new filter, so it is not released here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
    // Blocks in GTK's own event loop until the user answers or closes the dialog.
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The caller owns both the list and its strings, so each name is copied and freed before
        // the list itself.
        GSList *files = gtk_file_chooser_get_filenames(chooser);
        for (GSList *p = files; p; p = p->next) {
            paths.emplace_back(static_cast<char *>(p->data));
            g_free(p->data);
        }
        g_slist_free(files);
    }
    // The dialog is removed before the callback runs, so it is not left on the screen while the
    // caller works on the files.
    gtk_widget_destroy(dialog);
    Drain();
    Answer(callback, userdata, paths);
}

} // namespace

extern "C" void SDL3L_ShowOpenFileDialog(SDL3L_DialogFileCallback callback, void *userdata,
                                         SDL_Window *, const SDL3L_DialogFileFilter *filters,
                                         int nfilters, const char *default_location,
                                         bool allow_many)
{
    ShowOpen(callback, userdata, filters, nfilters, default_location, allow_many, kDefaultTitle);
}

extern "C" void SDL3L_ShowFileDialogWithProperties(SDL3L_FileDialogType type,
                                                   SDL3L_DialogFileCallback callback,
                                                   void *userdata, SDL3L_PropertiesID props)
{
    if (!callback) return;
    if (type != SDL3L_FILEDIALOG_OPENFILE) {
        SDL_SetError("Unsupported file dialog type %d", int(type));
        callback(userdata, nullptr, -1);
        return;
    }
    const auto *filters = static_cast<const SDL3L_DialogFileFilter *>(
        SDL3L_GetPointerProperty(props, SDL3L_PROP_FILE_DIALOG_FILTERS_POINTER, nullptr));
    const Sint64 count = SDL3L_GetNumberProperty(props, SDL3L_PROP_FILE_DIALOG_NFILTERS_NUMBER, 0);
    // A missing array, or a count that is not positive or does not fit an int, means no filters.
    const int nfilters = filters && count > 0 && count <= INT32_MAX ? int(count) : 0;
    // The title is copied: the set may change while the dialog is up.
    const std::string title =
        SDL3L_GetStringProperty(props, SDL3L_PROP_FILE_DIALOG_TITLE_STRING, kDefaultTitle);
    const char *location =
        SDL3L_GetStringProperty(props, SDL3L_PROP_FILE_DIALOG_LOCATION_STRING, nullptr);
    // Copied for the same reason as the title. A missing location is still passed on as null,
    // which leaves the starting folder to GTK.
    const std::string where = location ? location : "";
    ShowOpen(callback, userdata, filters, nfilters, location ? where.c_str() : nullptr,
             SDL3L_GetBooleanProperty(props, SDL3L_PROP_FILE_DIALOG_MANY_BOOLEAN, false),
             title.c_str());
}
