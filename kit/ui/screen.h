#pragma once
// The device screen, sized from the configuration (device.width, device.height,
// device.idiom, device.scale).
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

    // Tests and the presenter may override what the configuration says.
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
