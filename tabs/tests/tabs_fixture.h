/*
 * Every test built on TabsTest runs on a main screen of scale 1, so image pixel coordinates equal
 * view points, with view animations made immediate and resources read from the source tree.
 * TearDown resets the application, the animation setting and the screen so no test carries its
 * configuration into the next. Pages are given a shared Log, such as the fixture's, which take()
 * drains.
 */
#pragma once
// Pages with tab answers that log their callbacks, a delegate that records
// selections, and a 320 × 480 screen with the resources of the source tree.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "kit/foundation/paths.h"
#include "kit/foundation/run_loop.h"
#include "kit/ui/application.h"
#include "kit/ui/navigation_controller.h"
#include "kit/ui/screen.h"
#include "kit/ui/view.h"
#include "kit/ui/window.h"
#include "tabs/TabAnswering.h"
#include "tabs/TabBarController.h"
#include "tests/support/logging_page.h"

using kit::testing::Log;

// A logging page with a tab image and title of its own.
class Page : public kit::testing::LoggingPage, public TabAnswering {
public:
    Page(std::string name, std::shared_ptr<Log> log, std::optional<std::string> image = {},
         std::optional<std::string> title = {})
        : LoggingPage(std::move(name), std::move(log)), image_(std::move(image)), title_(std::move(title)) {}
    // Either value may be empty, leaving the page without a tab image or title.
    std::optional<std::string> tabImageName() const override { return image_; }
    std::optional<std::string> tabTitle() const override { return title_; }

private:
    std::optional<std::string> image_, title_;
};

class SelectionRecorder : public TabBarControllerDelegate {
public:
    void didSelectControllerAtIndex(TabBarController&, int index) override { indices.push_back(index); }
    std::vector<int> indices;
};

class TabsTest : public testing::Test {
protected:
    void SetUp() override {
        // Test pictures such as home.png and tabitembg.jpg are looked up in this directory.
        kit::Paths::setResourcesDir(KELVA_SOURCE_DIR "/resources");
        kit::Screen::mainScreen().setBounds({0, 0, 320, 480});
        kit::Screen::mainScreen().setScale(1);
        kit::View::setAnimationsImmediate(true);
    }
    void TearDown() override {
        kit::Application::shared().resetForTesting();
        kit::View::setAnimationsImmediate(false);
        kit::Screen::mainScreen().resetToConfiguration();
    }
    // Hands back everything logged so far and leaves the log empty, so each check sees only the
    // callbacks since the last take.
    Log take() { return std::exchange(*log, {}); }

    std::shared_ptr<Log> log = std::make_shared<Log>();
};
