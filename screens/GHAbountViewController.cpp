#include "screens/GHAbountViewController.h"

#include "kit/foundation/config.h"
#include "kit/ui/label.h"

GHAbountViewController::GHAbountViewController(const std::string& nibName) : MemberScreen(nibName) {}

void GHAbountViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    setUpTitleAndShare("关于我们");
    // The version the update check compares with, not one written into the file.
    if (auto version = outlet<kit::Label>("versionLabel"))
        version->setText("版本 " + kit::Config::string("bundle.CFBundleVersion"));
}
