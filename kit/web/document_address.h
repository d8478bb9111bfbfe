#pragma once
// Which document a web view holds, told from its load events. The engine's own
// address runs ahead of it: it names a load as soon as the owner asks for it,
// and a started load before its page has come.
#include <optional>
#include <string>

namespace kit {

class DocumentAddress {
public:
    // The owner asked for a load.
    void asked() { asked_ = true; }
    // A load started: the one asked for, or one the page made.
    void started() {
        asked_ = false;
        underWay_ = true;
    }
    // A page came, with its address. A load asked for meanwhile still runs ahead.
    void committed(std::optional<std::string> address) {
        underWay_ = false;
        committed_ = std::move(address);
    }

    // The held document's address, given the engine's address now (which also
    // follows the page's own moves: a fragment, history.pushState).
    std::optional<std::string> document(const std::optional<std::string>& engineAddress) const {
        return asked_ || underWay_ ? committed_ : engineAddress;
    }

private:
    bool asked_ = false;
    bool underWay_ = false;
    std::optional<std::string> committed_;
};

}  // namespace kit
