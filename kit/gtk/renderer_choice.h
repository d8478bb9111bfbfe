#pragma once
// Which GSK renderer the window uses. GTK's GL renderer is the fast one on a
// real GPU; where GL would run in software (no GPU, or an X server without
// direct rendering such as Xvfb) it costs about a second at start and every
// frame after, and the Cairo renderer draws the same pixels far sooner.
#include <optional>
#include <string>

namespace kit::gtk {

struct RendererFacts {
    std::optional<std::string> userChoice;   // GSK_RENDERER as the user set it
    bool softwareGLForced = false;           // LIBGL_ALWAYS_SOFTWARE
    bool hasRenderNode = false;              // a /dev/dri/renderD* the process can open
    bool x11WithoutDirectRendering = false;  // an X display lacking DRI3 and DRI2
};

// The renderer to ask for, or nothing to leave GTK's own choice (the user's, or GL).
std::optional<std::string> chooseRenderer(const RendererFacts& facts);

// Whether GDK should not set up GL at all: known before the display opens to
// run in software, and nobody asked for a renderer. GDK otherwise makes a
// software GL context as it opens the display (megabytes of heap and the
// LLVM pages of software rendering) that the Cairo renderer never uses; web
// views then present without GL as well.
bool skipsGL(const RendererFacts& facts);

// What this machine offers, up to the display (read before any window exists).
RendererFacts machineRendererFacts();
// Adds the display's facts once it is open.
void addDisplayFacts(RendererFacts& facts);

// Before the display opens: turns GDK's GL off when skipsGL says so.
void applyGLChoice(const RendererFacts& facts);
// Sets GSK_RENDERER for the windows about to be made, when the choice says so.
void applyRendererChoice(const RendererFacts& facts);

}  // namespace kit::gtk
