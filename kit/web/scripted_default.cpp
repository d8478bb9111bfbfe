// Linked into test programs: every web view they make gets the scripted engine
// unless a test installs another.
#include "kit/web/scripted_web_engine.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    kit::ScriptedWebEngine::install();
    return true;
}();

}  // namespace
