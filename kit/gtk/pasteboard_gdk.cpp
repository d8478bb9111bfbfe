// The general pasteboard on the display's clipboard (GdkClipboard).
#include <gdk/gdk.h>

#include <memory>

#include "kit/foundation/glib_owner.h"
#include "kit/foundation/run_loop.h"
#include "kit/gtk/desktop_services.h"
#include "kit/ui/pasteboard.h"

namespace kit::gtk {
namespace {

// Reading the clipboard is asynchronous; string() waits for it a short while.
constexpr double kReadTimeoutSeconds = 1.0;

struct PendingRead {
    bool done = false;
    std::optional<std::string> text;
};

class ClipboardStore : public PasteboardStore {
public:
    explicit ClipboardStore(GdkClipboard* clipboard) : clipboard_(clipboard) {}

    void setString(const std::string& text) override { gdk_clipboard_set_text(clipboard_, text.c_str()); }

    std::optional<std::string> string() override {
        // Shared with the callback, which may come after we stopped waiting.
        auto pending = std::make_shared<PendingRead>();
        gdk_clipboard_read_text_async(
            clipboard_, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<PendingRead>> holder(static_cast<std::shared_ptr<PendingRead>*>(data));
                GCharOwner text(gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr));
                if (text) (*holder)->text = textOf(text);
                (*holder)->done = true;
            },
            new std::shared_ptr<PendingRead>(pending));
        RunLoop::runUntil([&] { return pending->done; }, kReadTimeoutSeconds);
        return pending->text;
    }

private:
    GdkClipboard* clipboard_;
};

}  // namespace

void installClipboardPasteboard() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    Pasteboard::generalPasteboard().setStore(std::make_shared<ClipboardStore>(gdk_display_get_clipboard(display)));
}

}  // namespace kit::gtk
