#pragma once
// The device screen. Its first size comes from the configuration (device.width,
// device.height); after that it is the size of the presenter's window, which the
// compositor or the user may change at any time. Idiom and scale come from
// device.idiom and device.scale.
#include "kit/graphics/geometry.h"

namespace kit {

enum class UserInterfaceIdiom { Phone, Pad };

class Screen {
public:
    static constexpr float statusBarHeight = 20;
    static Screen& mainScreen();

    Rect bounds() const;
    // The bounds less the status bar at the top.
    Rect applicationFrame() const;
    float scale() const;
    UserInterfaceIdiom idiom() const;

    // The presenter's window has this size now (tests may set it too). Every window
    // of the application that had the screen's size takes the new one, and the
    // layouts inside follow it.
    void setBounds(const Rect& bounds);
    void setScale(float scale);
    void setIdiom(UserInterfaceIdiom idiom);
    void resetToConfiguration();

private:
    Screen() = default;
    void loadIfNeeded() const;
    mutable bool loaded_ = false;
    mutable Rect bounds_;
    mutable float scale_ = 1;
    mutable UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
};

}  // namespace kit
