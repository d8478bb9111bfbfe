/*
 * Gives each overlay test a key, visible window the size of the main screen, with animations
 * finishing at once, and taps on a view or rectangle. TearDown resets the shared application and
 * turns immediate animations off again.
 */
#pragma once
// A key window on screen for the overlay tests, and taps on views inside it.
#include <gtest/gtest.h>
#include <memory>
#include "kit/ui/application.h"
#include "kit/ui/screen.h"
#include "kit/ui/view.h"
#include "kit/ui/window.h"

namespace kit::testing {

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        View::setAnimationsImmediate(true);
        window = std::make_shared<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        Application::shared().resetForTesting();
        View::setAnimationsImmediate(false);
    }
    void tap(const View& view) {
        window->layoutIfNeeded();
        // Lays the window out first so the view's frame is current, then converts its bounds with
        // a null target and touches the middle.
        Rect f = view.convertRectTo(view.bounds(), nullptr);
        window->sendTouch({f.midX(), f.midY()});
    }
    // No layout pass here; the rectangle is used as given.
    void tapAt(const Rect& windowRect) { window->sendTouch({windowRect.midX(), windowRect.midY()}); }
    bool onWindow(const std::shared_ptr<View>& view) const { return view->window() == window.get(); }

    std::shared_ptr<Window> window;
};

}  // namespace kit::testing
