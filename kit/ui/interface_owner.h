#pragma once
// The owner of an interface file: it receives the file's outlets by name and
// answers the actions its buttons name.
#include <functional>
#include <memory>
#include <string>

namespace kit {

class View;
class Control;

class InterfaceOwner {
public:
    using Action = std::function<void(Control& sender)>;
    virtual ~InterfaceOwner() = default;
    virtual void bindOutlet(const std::string& name, const std::shared_ptr<View>& view) = 0;
    // An empty function when the owner has no action of that name.
    virtual Action actionFor(const std::string& name) = 0;
};

}  // namespace kit
