#include "screens/GHAbountViewController.h"

GHAbountViewController::GHAbountViewController(const std::string& nibName) : MemberScreen(nibName) {}

void GHAbountViewController::viewDidLoad() {
    kit::ViewController::viewDidLoad();
    setUpTitleAndShare("关于我们");
}
