/*
 * Gathers what the machine offers for GPU drawing and decides from it whether GDK starts without
 * GL and whether GSK_RENDERER is set to cairo. chooseRenderer and skipsGL only read a
 * RendererFacts. machineRendererFacts fills one in before the display opens, and addDisplayFacts
 * completes it afterwards. The two apply functions act on the facts by setting environment
 * variables, so they must run before GDK or GSK reads those variables.
 */
#include "kit/gtk/renderer_choice.h"

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif
#include "kit/foundation/log.h"

namespace kit::gtk {

std::optional<std::string> chooseRenderer(const RendererFacts& facts) {
    // A non-empty GSK_RENDERER from the user wins; an empty one counts as unset.
    if (facts.userChoice && !facts.userChoice->empty()) return std::nullopt;
    bool softwareGL = facts.softwareGLForced || !facts.hasRenderNode || facts.x11WithoutDirectRendering;
    if (softwareGL) return std::string("cairo");
    return std::nullopt;
}

bool skipsGL(const RendererFacts& facts) {
    if (facts.userChoice && !facts.userChoice->empty()) return false;
    // Unlike chooseRenderer, this leaves out the X11 fact, which is not known yet when
    // applyGLChoice runs.
    return facts.softwareGLForced || !facts.hasRenderNode;
}

namespace {

// Adds `word` to a comma-separated variable, keeping what the user put there.
void addToList(const char* variable, const char* word) {
    const char* current = g_getenv(variable);
    // GDK_DEBUG="foo" becomes "foo,gl-disable"; an unset or empty variable becomes just
    // "gl-disable".
    std::string value = current && *current ? std::string(current) + "," + word : std::string(word);
    g_setenv(variable, value.c_str(), TRUE);
}

bool canOpenRenderNode() {
    std::error_code error;
    // The error_code form gives no entries instead of throwing when /dev/dri is missing, so the
    // answer is then false.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) != 0) continue;
        // Only a node the process can open read-write counts, and the descriptor is closed at
        // once.
        int fd = open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    return false;
}

}  // namespace

RendererFacts machineRendererFacts() {
    RendererFacts facts;
    if (const char* choice = g_getenv("GSK_RENDERER")) facts.userChoice = choice;
    const char* software = g_getenv("LIBGL_ALWAYS_SOFTWARE");
    // Any value other than empty or "0" forces software GL.
    facts.softwareGLForced = software && *software && std::string(software) != "0";
    facts.hasRenderNode = canOpenRenderNode();
    return facts;
}

void addDisplayFacts(RendererFacts& facts) {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) {
        Display* x = gdk_x11_display_get_xdisplay(display);
        int opcode = 0, event = 0, error = 0;
        facts.x11WithoutDirectRendering = !XQueryExtension(x, "DRI3", &opcode, &event, &error) &&
                                          !XQueryExtension(x, "DRI2", &opcode, &event, &error);
    }
#endif
}

void applyGLChoice(const RendererFacts& facts) {
    if (!skipsGL(facts)) return;
    // GTK 4.16 moved the switch from the debug flags to GDK_DISABLE.
    if (gtk_get_minor_version() >= 16) addToList("GDK_DISABLE", "gl");
    else addToList("GDK_DEBUG", "gl-disable");
    log("gtk: no GPU here; GL stays off");
}

void applyRendererChoice(const RendererFacts& facts) {
    if (auto renderer = chooseRenderer(facts)) {
        g_setenv("GSK_RENDERER", renderer->c_str(), TRUE);
        log("gtk: GL would run in software here; drawing with the %@ renderer", *renderer);
    }
}

}  // namespace kit::gtk
