#pragma once
// The general pasteboard: one text shared with the rest of the desktop. Without a
// display it lives in memory; the presenter installs the clipboard-backed store.
#include <memory>
#include <optional>
#include <string>

namespace kit {

class PasteboardStore {
public:
    virtual ~PasteboardStore() = default;
    virtual void setString(const std::string& text) = 0;
    virtual std::optional<std::string> string() = 0;
};

class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    void setString(const std::string& text) { store_->setString(text); }
    std::optional<std::string> string() { return store_->string(); }

    // Null puts back the in-memory store.
    void setStore(std::shared_ptr<PasteboardStore> store);

private:
    Pasteboard();
    std::shared_ptr<PasteboardStore> store_;
};

}  // namespace kit
