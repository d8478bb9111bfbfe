/*
 * Backs the general pasteboard with an in-memory text until another store is set, and keeps one
 * pasteboard for the whole process.
 */
#include "kit/ui/pasteboard.h"

namespace kit {
namespace {

class MemoryPasteboardStore : public PasteboardStore {
public:
    void setString(const std::string& text) override { text_ = text; }
    std::optional<std::string> string() override { return text_; }

private:
    // Empty until the first setString, so string() answers nullopt before then.
    std::optional<std::string> text_;
};

}  // namespace

Pasteboard::Pasteboard() : store_(std::make_shared<MemoryPasteboardStore>()) {}

Pasteboard& Pasteboard::generalPasteboard() {
    static Pasteboard general;
    return general;
}

void Pasteboard::setStore(std::shared_ptr<PasteboardStore> store) {
    store_ = store ? std::move(store) : std::make_shared<MemoryPasteboardStore>();
}

}  // namespace kit
