// Conversion of the program's 8-bit texts for GTK widgets.
#include "gtk_texts.h"

#include <glib.h>

namespace vx::backend::gtk {

// Returns valid UTF-8 as it is, converts other text from Windows-1252, and repairs what that
// conversion rejects.
std::string ToUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gsize written = 0;
  gchar* converted = g_convert_with_fallback(text.data(), static_cast<gssize>(text.size()), "UTF-8",
                                             "WINDOWS-1252", "?", nullptr, &written, nullptr);
  if (!converted) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(valid);
    g_free(valid);
    return result;
  }
  // The explicit length keeps zero bytes inside the text; a text holding one fails the validation
  // above and so can arrive here.
  std::string result(converted, written);
  g_free(converted);
  return result;
}

}  // namespace vx::backend::gtk
