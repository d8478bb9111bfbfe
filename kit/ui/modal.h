#pragma once
// What shows over everything else and takes all input while it does: an alert, the
// share panel, the image picker, the login screen. The window finds the topmost one
// (Window::topModal); the presenter hands it the keys and turns Escape into a tap
// on its cancel.
#include <memory>

namespace kit {

class Control;

class Modal {
public:
    virtual ~Modal() = default;
    // False while it goes away (a closing alert): input passes it by.
    virtual bool takesInput() const { return true; }
    // What Escape taps: the modal's cancel, when it has one.
    virtual std::shared_ptr<Control> cancelControl() const { return nullptr; }
};

}  // namespace kit
