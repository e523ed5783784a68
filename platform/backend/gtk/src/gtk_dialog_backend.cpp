// GTK dialogs: real widgets at the template's positions and sizes, in the
// desktop's sans-serif font at the template's point size.
#include "gtk_dialog_backend.h"

#include <string>

#include "backend/gtk_dialogs.h"
#include "gtk_texts.h"

namespace vx::backend::gtk {
namespace {

// Shows dialogs as GTK windows and turns GTK signals into queued events. OpenDialog builds the
// widgets and gives each control a link holding its window and index; the signal handlers use
// these to append to that window's queue, and WaitDialogEvent runs the GTK main loop until the
// queue has something to hand out. Callers name a dialog by its handle and a control by its
// position in the template. GtkDialogs must have started GTK before a backend exists.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The template names a font of another platform; its look is the desktop's sans-serif.
constexpr const char* kFontFamily = "Sans";

// Both the style sheet and the window take the class name from here, so they match: size 8 gives
// "vx-dialog-8".
std::string StyleClass(int pointSize) {
  return "vx-dialog-" + std::to_string(pointSize);
}

// Drains what GTK has to do now without waiting.
void Flush() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Runs once, as the return value removes the timer from the main loop. WaitDialogEvent therefore
// must not remove a timer that has already fired.
gboolean MarkTimedOut(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkDialogBackend::GtkDialogBackend() = default;

// The widgets go while the Window records still exist, because the signal handlers hold plain
// pointers to them. The providers are then released from the reference that UseFontStyle kept.
GtkDialogBackend::~GtkDialogBackend() {
  for (auto& [handle, window] : windows_) gtk_widget_destroy(window->widget);
  for (auto& [size, provider] : fontStyles_) g_object_unref(provider);
}

// The face name is ignored in favour of kFontFamily, the family the widgets are styled with, so
// measured and shown text agree. The width returned is that of all 52 letters together, not an
// average.
bool GtkDialogBackend::MeasureFont(const std::string&, int pointSize, FontMeasure& measure) {
  if (pointSize <= 0) return false;
  PangoContext* context = gdk_pango_context_get();
  if (!context) return false;
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kFontFamily);
  // Pango takes sizes in fractions of a point: 8 points become 8 * 1024 = 8192.
  pango_font_description_set_size(font, pointSize * PANGO_SCALE);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, kAlphabet, -1);
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
  // Ascent and descent are added before rounding up to pixels: 10.4 and 2.3 give 13, where
  // rounding each first would give 14.
  int lineHeight = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) +
                                     pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  pango_font_description_free(font);
  g_object_unref(context);
  measure.alphabetWidth = width;
  // Falls back to the height of the laid-out text when the metrics give nothing usable.
  measure.height = lineHeight > 0 ? lineHeight : height;
  return width > 0 && measure.height > 0;
}

void GtkDialogBackend::UseFontStyle(int pointSize) {
  // A provider applies to the whole screen, so one for each point size is enough, however many
  // dialogs use it.
  if (fontStyles_.count(pointSize)) return;
  // Compact paddings so the widgets keep the template's sizes.
  std::string cls = "." + StyleClass(pointSize);
  // The class is named alone and with " *", so the font reaches the window itself and the widgets
  // inside it.
  std::string css = cls + ", " + cls + " * { font-family: " + kFontFamily +
                    "; font-size: " + std::to_string(pointSize) + "pt; }\n" + cls +
                    " button { padding: 0 4px; min-height: 0; min-width: 0; }\n" + cls +
                    " entry { padding: 0 3px; min-height: 0; }\n" + cls +
                    " frame > border { border-radius: 0; }\n";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  fontStyles_[pointSize] = provider;
}

DialogHandle GtkDialogBackend::OpenDialog(const DialogDesc& desc) {
  // Allocated on its own because signal handlers keep its address; moving the pointer into
  // windows_ at the end leaves that address unchanged.
  auto window = std::make_unique<Window>();
  UseFontStyle(desc.pointSize);
  GtkWidget* top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->widget = top;
  gtk_style_context_add_class(gtk_widget_get_style_context(top),
                              StyleClass(desc.pointSize).c_str());
  gtk_window_set_title(GTK_WINDOW(top), ToUtf8(desc.caption).c_str());
  gtk_window_set_resizable(GTK_WINDOW(top), FALSE);
  gtk_window_set_modal(GTK_WINDOW(top), TRUE);
  if (desc.centered) gtk_window_set_position(GTK_WINDOW(top), GTK_WIN_POS_CENTER);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, desc.width, desc.height);
  gtk_container_add(GTK_CONTAINER(top), fixed);

  GList* focusChain = nullptr;
  for (std::size_t i = 0; i < desc.controls.size(); ++i) {
    const DialogControlDesc& control = desc.controls[i];
    // Held by pointer, so the address given to the signals stays valid when the links vector
    // grows.
    auto link = std::make_unique<ControlLink>();
    link->window = window.get();
    link->index = static_cast<int>(i);
    std::string text = ToUtf8(control.text);
    GtkWidget* widget = nullptr;
    switch (control.kind) {
      case DialogControlKind::PushButton:
      case DialogControlKind::DefaultPushButton:
        widget = gtk_button_new_with_label(text.c_str());
        g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), link.get());
        if (control.kind == DialogControlKind::DefaultPushButton) {
          gtk_widget_set_can_default(widget, TRUE);
          gtk_window_set_default(GTK_WINDOW(top), widget);
        }
        break;
      case DialogControlKind::Edit:
        widget = gtk_entry_new();
        // An entry asks for room for many characters by default; asking for one lets the
        // template's width decide.
        gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
        gtk_entry_set_has_frame(GTK_ENTRY(widget), control.border);
        // Set before "changed" is connected, so the initial text is not reported as an edit.
        gtk_entry_set_text(GTK_ENTRY(widget), text.c_str());
        g_signal_connect(widget, "changed", G_CALLBACK(OnChanged), link.get());
        g_signal_connect(widget, "activate", G_CALLBACK(OnActivate), link.get());
        break;
      case DialogControlKind::GroupBox:
        widget = gtk_frame_new(text.c_str());
        break;
      case DialogControlKind::Label:
        widget = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
        break;
    }
    gtk_widget_set_size_request(widget, control.width, control.height);
    gtk_fixed_put(GTK_FIXED(fixed), widget, control.x, control.y);
    // Labels and group boxes never take the focus, even when the template marks them as tab stops.
    gtk_widget_set_can_focus(widget, control.tabStop && control.kind != DialogControlKind::Label &&
                                         control.kind != DialogControlKind::GroupBox);
    if (control.tabStop) focusChain = g_list_append(focusChain, widget);
    // The three vectors grow together, so one index finds a control's widget, kind and link.
    window->controls.push_back(widget);
    window->kinds.push_back(control.kind);
    window->links.push_back(std::move(link));
  }
  // Tab moves through the tab stops in template order, not by position.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), focusChain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(focusChain);

  g_signal_connect(top, "delete-event", G_CALLBACK(OnDelete), window.get());
  g_signal_connect(top, "key-press-event", G_CALLBACK(OnKey), window.get());
  gtk_widget_show_all(top);
  gtk_window_present(GTK_WINDOW(top));
  Flush();

  // Handles count up from 1, so a closed dialog's handle is not passed on to the next dialog.
  DialogHandle handle = next_++;
  windows_[handle] = std::move(window);
  return handle;
}

void GtkDialogBackend::CloseDialog(DialogHandle dialog) {
  auto it = windows_.find(dialog);
  if (it == windows_.end()) return;
  // The widget must go first: its handlers point into the record that the erase frees.
  gtk_widget_destroy(it->second->widget);
  windows_.erase(it);
  Flush();
}

GtkDialogBackend::Window* GtkDialogBackend::Find(DialogHandle dialog) {
  auto it = windows_.find(dialog);
  return it == windows_.end() ? nullptr : it->second.get();
}

// An unknown handle or an index outside the template's list is ignored.
void GtkDialogBackend::SetControlText(DialogHandle dialog, int control, const std::string& text) {
  Window* window = Find(dialog);
  if (!window || control < 0 || static_cast<std::size_t>(control) >= window->controls.size()) {
    return;
  }
  GtkWidget* widget = window->controls[static_cast<std::size_t>(control)];
  std::string utf8 = ToUtf8(text);
  switch (window->kinds[static_cast<std::size_t>(control)]) {
    case DialogControlKind::PushButton:
    case DialogControlKind::DefaultPushButton:
      gtk_button_set_label(GTK_BUTTON(widget), utf8.c_str());
      break;
    case DialogControlKind::Edit:
      // The program set it: no change is reported back.
      g_signal_handlers_block_by_func(widget, reinterpret_cast<gpointer>(OnChanged),
                                      window->links[static_cast<std::size_t>(control)].get());
      gtk_entry_set_text(GTK_ENTRY(widget), utf8.c_str());
      g_signal_handlers_unblock_by_func(widget, reinterpret_cast<gpointer>(OnChanged),
                                        window->links[static_cast<std::size_t>(control)].get());
      break;
    case DialogControlKind::GroupBox:
      gtk_frame_set_label(GTK_FRAME(widget), utf8.c_str());
      break;
    case DialogControlKind::Label:
      gtk_label_set_text(GTK_LABEL(widget), utf8.c_str());
      break;
  }
}

void GtkDialogBackend::FocusControl(DialogHandle dialog, int control) {
  Window* window = Find(dialog);
  if (!window || control < 0 || static_cast<std::size_t>(control) >= window->controls.size()) {
    return;
  }
  gtk_widget_grab_focus(window->controls[static_cast<std::size_t>(control)]);
}

// A timeout of 0 only polls, a positive one waits that many milliseconds and a negative one waits
// without limit. Waiting runs the whole main loop, so other open dialogs keep working and collect
// events in their own queues.
bool GtkDialogBackend::WaitDialogEvent(DialogHandle dialog, DialogEvent& event, int timeoutMs) {
  Window* window = Find(dialog);
  if (!window) return false;
  Flush();
  if (window->events.empty() && timeoutMs != 0) {
    bool timedOut = false;
    guint timer = 0;
    if (timeoutMs > 0)
      timer = g_timeout_add(static_cast<guint>(timeoutMs), MarkTimedOut, &timedOut);
    while (window->events.empty() && !timedOut) g_main_context_iteration(nullptr, TRUE);
    // The timer points at a local variable, so one that has not fired must be removed before this
    // method returns.
    if (timer && !timedOut) g_source_remove(timer);
  }
  // The queue decides, not the timer: an event that arrives together with the timeout is still
  // delivered.
  if (window->events.empty()) return false;
  event = std::move(window->events.front());
  window->events.pop_front();
  return true;
}

bool GtkDialogBackend::ChooseFileToOpen(const FileChooserRequest& request, std::string& path) {
  // An unknown owner gives a chooser without a parent window.
  Window* owner = Find(request.owner);
  return RunFileChooser(owner ? GTK_WINDOW(owner->widget) : nullptr, request, path);
}

void GtkDialogBackend::OnClicked(GtkButton*, gpointer data) {
  auto* link = static_cast<ControlLink*>(data);
  link->window->events.push_back({DialogEventType::Clicked, link->index, {}});
}

// Reports the entry's whole text after the change, not just the part that was edited.
void GtkDialogBackend::OnChanged(GtkEditable* editable, gpointer data) {
  auto* link = static_cast<ControlLink*>(data);
  const char* text = gtk_entry_get_text(GTK_ENTRY(editable));
  link->window->events.push_back({DialogEventType::TextChanged, link->index, text ? text : ""});
}

void GtkDialogBackend::OnActivate(GtkEntry*, gpointer data) {
  auto* link = static_cast<ControlLink*>(data);
  link->window->events.push_back({DialogEventType::Enter, link->index, {}});
}

gboolean GtkDialogBackend::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  // Index -1 marks an event of the dialog itself rather than of a control.
  static_cast<Window*>(data)->events.push_back({DialogEventType::CloseRequested, -1, {}});
  return TRUE;  // the dialog procedure decides whether the window goes
}

gboolean GtkDialogBackend::OnKey(GtkWidget*, GdkEventKey* key, gpointer data) {
  // FALSE passes other keys on to GTK, which needs them for typing and for moving with Tab.
  if (key->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<Window*>(data)->events.push_back({DialogEventType::Escape, -1, {}});
  return TRUE;
}

DialogBackend* GtkDialogs() {
  static std::unique_ptr<GtkDialogBackend> dialogs;
  static bool tried = false;
  // A separate flag remembers a failed start, which the null pointer alone could not tell from a
  // first call.
  if (!tried) {
    tried = true;
    if (gtk_init_check(nullptr, nullptr)) dialogs = std::make_unique<GtkDialogBackend>();
  }
  return dialogs.get();
}

}  // namespace vx::backend::gtk
