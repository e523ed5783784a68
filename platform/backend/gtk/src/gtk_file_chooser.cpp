// The file-open chooser on GTK: the request's title, folder and filters, with
// the patterns matched without regard to case.
#include <string>

#include "backend/file_patterns.h"
#include "gtk_dialog_backend.h"
#include "gtk_texts.h"

namespace vx::backend::gtk {
namespace {

// Runs a modal GTK file chooser and returns the picked path. RunFileChooser gives each filter its
// own copy of a pattern, and GTK calls MatchesFilter with that copy for the files it considers.
// The match uses only the part after the last slash, so "/w/a.scr" is tested as "a.scr"; a file
// without any name is left out.
gboolean MatchesFilter(const GtkFileFilterInfo* info, gpointer pattern) {
  const char* name = info->display_name ? info->display_name : info->filename;
  if (!name) return FALSE;
  std::string base(name);
  std::size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  return MatchesFilePattern(base, *static_cast<std::string*>(pattern));
}

// GTK calls this when a filter is destroyed, which ends the life of the pattern copy made for it.
void FreePattern(gpointer pattern) {
  delete static_cast<std::string*>(pattern);
}

}  // namespace

bool RunFileChooser(GtkWindow* parent, const FileChooserRequest& request, std::string& path) {
  std::string title = request.title.empty() ? std::string("Open") : ToUtf8(request.title);
  GtkWidget* chooser =
      gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  for (std::size_t i = 0; i < request.filters.size(); ++i) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, ToUtf8(request.filters[i].description).c_str());
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, MatchesFilter,
                               new std::string(request.filters[i].pattern), FreePattern);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    // selectedFilter counts from 0; a value outside the list preselects nothing here.
    if (static_cast<int>(i) == request.selectedFilter) {
      gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
    }
  }
  if (!request.folder.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), request.folder.c_str());
  }
  bool chosen = false;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    // The name can be null even after the user accepts. path is written only when there is one, so
    // otherwise the caller's string stays as it was.
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      path = file;
      chosen = true;
      g_free(file);
    }
  }
  // Destroying only starts the removal; the loop after it lets GTK take the window off the screen
  // before the caller goes on.
  gtk_widget_destroy(chooser);
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  return chosen;
}

}  // namespace vx::backend::gtk
