#pragma once
// The about screen: only the content of its interface file ("GHAbountViewController"),
// with the member screens' bar.
#include <string>
#include "screens/MemberScreen.h"

class GHAbountViewController : public MemberScreen {
public:
    explicit GHAbountViewController(const std::string& nibName);

    void viewDidLoad() override;
};
