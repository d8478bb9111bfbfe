#pragma once
// A label whose text can be copied: a long press opens the edit menu with its
// copy command, and the delegate hears when the menu opens and closes.
#include <memory>
#include "kit/ui/label.h"
#include "kit/ui/long_press.h"
#include "kit/ui/menu_controller.h"

class CopyLabelDelegate {
public:
    virtual ~CopyLabelDelegate() = default;
    // The copy menu has been shown.
    virtual void didStartSelect() = 0;
    // The copy menu has been hidden.
    virtual void didEndSelect() = 0;
};

class CopyLabel : public kit::Label, public kit::MenuResponder {
public:
    // A new label, long press attached.
    static std::shared_ptr<CopyLabel> initWithFrame(const kit::Rect& frame = {});
    ~CopyLabel() override;

    // Takes touches and adds one more long-press recognizer.
    void attachTapHandler();
    // Loaded from an interface file: the loader's step, then the long press.
    void awakeFromNib();

    // Puts a non-empty text on the general pasteboard.
    void copy();
    // The edit menu has closed: the delegate hears it once, and every registration
    // for the menu's hiding ends.
    void didHideMenu();
    bool canPerformAction(kit::MenuAction action) const override { return action == kit::MenuAction::Copy; }
    void performAction(kit::MenuAction action) override;
    // Every action of the recognizer opens the menu (again) and registers once more.
    void handleLongPress(kit::LongPressGestureRecognizer& recognizer);
    bool canBecomeFirstResponder() const { return true; }

    std::shared_ptr<CopyLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CopyLabelDelegate> delegate) { delegate_ = std::move(delegate); }

    struct Key {};
    CopyLabel(Key, const kit::Rect& frame) : Label(frame) {}

private:
    std::weak_ptr<CopyLabelDelegate> delegate_;
};
