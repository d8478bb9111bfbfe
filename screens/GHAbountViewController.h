#pragma once
// The about screen: the content of its interface file ("GHAbountViewController"),
// with the member screens' bar; its version line names the client's version.
#include <string>
#include "screens/MemberScreen.h"

class GHAbountViewController : public MemberScreen {
public:
    explicit GHAbountViewController(const std::string& nibName);

    void viewDidLoad() override;
};
