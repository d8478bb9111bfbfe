#pragma once
// The process entry of the GTK client: one GtkApplication per user session.
// The first launch builds the model through the delegate and shows its key
// window; a later launch with an address hands the address to the running
// client as an incoming URL and ends.
#include <functional>
#include <memory>
#include <string>

namespace kit {
class ApplicationDelegate;
}

namespace kit::gtk {

using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

// Arguments holding "://" are addresses to open; the caller reads the others.
// `beforeRun` runs once the toolkit's types are registered and before the
// application starts: the place to start background threads that use GLib
// objects. (A thread that initialises a class while the main thread registers
// a type that class needs deadlocks GLib's type system, and registering the
// toolkit's types is most of what the application's creation does.)
// Answers the exit status.
int runApplication(int argc, char** argv, DelegateFactory delegateFactory,
                   const std::string& applicationId = "com.kelva.kelva", std::function<void()> beforeRun = {});

}  // namespace kit::gtk
