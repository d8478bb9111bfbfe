#pragma once
// A view controller that writes its load and appearance callbacks into a log the
// test shares with it, as "<name>.<callback>", so a test can check their order.
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "kit/ui/view_controller.h"

namespace kit::testing {

using Log = std::vector<std::string>;

class LoggingPage : public ViewController {
public:
    LoggingPage(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {}
    void viewDidLoad() override { log_->push_back(name_ + ".didLoad"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + ".didDisappear"); }

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

}  // namespace kit::testing
