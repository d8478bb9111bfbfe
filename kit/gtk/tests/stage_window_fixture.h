// A model window of 320 x 480 made key, and a real GTK window showing it through
// a Stage; both gone again after each test.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include "kit/gtk/stage.h"
#include "kit/ui/application.h"
#include "kit/ui/window.h"

namespace kit::gtk {

class StageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::shared().resetForTesting();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        gtkWindow = gtk_window_new();
        stage = new Stage;
        gtk_window_set_child(GTK_WINDOW(gtkWindow), stage->widget());
        gtk_window_present(GTK_WINDOW(gtkWindow));
    }
    void TearDown() override {
        gtk_window_set_child(GTK_WINDOW(gtkWindow), nullptr);
        delete stage;
        gtk_window_destroy(GTK_WINDOW(gtkWindow));
        Application::shared().resetForTesting();
    }

    std::shared_ptr<Window> window;
    GtkWidget* gtkWindow = nullptr;
    Stage* stage = nullptr;
};

}  // namespace kit::gtk
