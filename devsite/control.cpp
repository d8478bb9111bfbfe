// Control endpoints for tests, under /__control/. They are not recorded.
#include <nlohmann/json.hpp>

#include "devsite/recorder.h"
#include "devsite/routes.h"
#include "devsite/state.h"
#include "devsite/text.h"

namespace devsite {
namespace {

// Answers 400 with the reason as one line of plain text.
void refuse(Exchange& x, const std::string& why) {
    x.res.status = 400;
    x.text(why + "\n");
}

void setMode(Exchange& x) {
    std::string name = x.param("name"), value = x.param("value");
    // On rejection the table tells an unknown name from a bad value; for a bad value the message
    // lists the allowed values as JSON.
    if (!x.state.setMode(name, value)) {
        auto table = State::modeTable().find(name);
        return refuse(x, table == State::modeTable().end()
                             ? "unknown mode " + name
                             : "mode " + name + " takes " + nlohmann::json(table->second).dump());
    }
    x.text("ok\n");
}

void setValue(Exchange& x) {
    if (!x.state.setValue(x.param("name"), x.param("value"))) return refuse(x, "unknown value " + x.param("name"));
    x.text("ok\n");
}

// The page script's calls, decoded from the /__report requests.
nlohmann::ordered_json reports(const Recorder& recorder) {
    auto all = nlohmann::ordered_json::array();
    for (const auto& e : recorder.entries("/__report")) {
        std::string query = e["query"];
        all.push_back({{"fn", queryValue(query, "fn")},
                       {"args", nlohmann::ordered_json::parse(queryValue(query, "args"), nullptr, false)},
                       {"page", queryValue(query, "page")},
                       {"host", e["headers"].value("Host", "")}});
    }
    return all;
}

// Invalid UTF-8 in recorded strings is replaced rather than making the dump throw.
std::string dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void addControlRoutes(Router& router) {
    // Method "*" matches any method in Router::find.
    router.add("*", "/__control/mode", setMode);
    router.add("*", "/__control/value", setValue);
    router.add("GET", "/__control/state", [](Exchange& x) { x.json(x.state.describe().dump()); });
    router.add("POST", "/__control/versioninfo", [](Exchange& x) {
        // An empty body clears the version info.
        x.state.setVersionInfo(x.req.body.empty() ? std::nullopt : std::optional(x.req.body));
        x.text("ok\n");
    });
    router.add("GET", "/__control/requests", [](Exchange& x) {
        std::string path = x.param("path");
        // Without a path parameter every recorded entry is listed.
        x.json(dump(x.recorder.entries(path.empty() ? std::nullopt : std::optional(path))));
    });
    router.add("GET", "/__control/reports", [](Exchange& x) { x.json(dump(reports(x.recorder))); });
    router.add("*", "/__control/clear", [](Exchange& x) {
        x.recorder.clear();
        x.text("ok\n");
    });
    // clear drops only the recorded requests; reset also resets the site state.
    router.add("*", "/__control/reset", [](Exchange& x) {
        x.recorder.clear();
        x.state.reset();
        x.text("ok\n");
    });
}

}  // namespace devsite
