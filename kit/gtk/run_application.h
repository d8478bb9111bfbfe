#pragma once
// The process entry of the GTK client: one Gtk::Application per user session.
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
// Answers the exit status.
int runApplication(int argc, char** argv, DelegateFactory delegateFactory,
                   const std::string& applicationId = "com.kelva.kelva");

}  // namespace kit::gtk
