#pragma once
// The desktop's clipboard, sound player and file chooser behind the model's
// pasteboard, system sounds and image picker. The presenter installs them once GTK
// is up; without them the model keeps its in-memory and silent stand-ins.
namespace kit::gtk {

void installClipboardPasteboard();  // the display's clipboard
void installGSoundPlayer();         // stays silent when no sound server answers
void installFileChooserImageSource();

inline void installDesktopServices() {
    installClipboardPasteboard();
    installGSoundPlayer();
    installFileChooserImageSource();
}

}  // namespace kit::gtk
