// The image picker's photo library: the desktop's file chooser, showing pictures.
// There is no still capture here, so the picker offers no camera.
#include <gtk/gtk.h>

#include "kit/foundation/glib_owner.h"
#include "kit/gtk/desktop_services.h"
#include "kit/ui/image_picker.h"

namespace kit::gtk {
namespace {

using Done = std::function<void(std::optional<std::string>)>;

// Opens a modal native file chooser that lists only formats gdk-pixbuf can load, then reports the
// chosen local path, or nullopt, through done.
class FileChooserSource : public ImageSource {
public:
    void choosePhoto(Done done) override {
        GtkWindow* parent = nullptr;
        // parent stays null when there is no GtkApplication or no active window.
        if (auto* app = g_application_get_default(); app && GTK_IS_APPLICATION(app))
            parent = gtk_application_get_active_window(GTK_APPLICATION(app));
        GtkFileChooserNative* chooser =
            gtk_file_chooser_native_new("选择照片", parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        GObjectOwner<GtkFileFilter> pictures(gtk_file_filter_new());
        gtk_file_filter_set_name(pictures.get(), "图片");
        gtk_file_filter_add_pixbuf_formats(pictures.get());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), pictures.get());

        // The callback moves to the heap and travels as the handler's data; the handler takes
        // ownership, so it is freed after the one response.
        g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                             std::unique_ptr<Done> done(static_cast<Done*>(data));
                             // The chooser's creation reference is not released in choosePhoto;
                             // the handler adopts it here.
                             GObjectOwner<GtkNativeDialog> created(dialog);  // the reference taken at creation
                             std::optional<std::string> path;
                             // A cancelled or closed dialog, or a file with no local path, leaves
                             // path empty.
                             if (response == GTK_RESPONSE_ACCEPT) {
                                 if (GObjectOwner<GFile> file{gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))}) {
                                     if (GCharOwner p{g_file_get_path(file.get())}) path = textOf(p);
                                 }
                             }
                             // The dialog is released before done runs.
                             created.reset();
                             (*done)(path);
                         }),
                         new Done(std::move(done)));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }
};

}  // namespace

void installFileChooserImageSource() { ImagePickerController::setImageSource(std::make_shared<FileChooserSource>()); }

}  // namespace kit::gtk
