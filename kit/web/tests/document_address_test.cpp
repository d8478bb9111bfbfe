// The held document against the engine's address, over the orders in which a
// view's load events and the owner's requests can meet.
#include <gtest/gtest.h>

#include "kit/web/document_address.h"

namespace kit {
namespace {

const std::string pageA = "http://site/a", pageB = "http://site/b", pageBMoved = "http://site/b#moved";

struct Step {
    enum Kind { Ask, Start, Commit, Check } kind;
    std::optional<std::string> address;  // Commit: the page's; Check: the engine's now
    std::optional<std::string> held;     // Check: the document expected
};
Step ask() { return {Step::Ask, std::nullopt, std::nullopt}; }
Step start() { return {Step::Start, std::nullopt, std::nullopt}; }
Step commit(const std::string& page) { return {Step::Commit, page, std::nullopt}; }
Step check(std::optional<std::string> engine, std::optional<std::string> held) {
    return {Step::Check, std::move(engine), std::move(held)};
}

TEST(DocumentAddress, NamesTheDocumentHeldWhileTheEngineRunsAhead) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"nothing loaded yet", {check(std::nullopt, std::nullopt), ask(), check(pageA, std::nullopt)}},
        {"a load as it goes", {ask(), start(), check(pageA, std::nullopt), commit(pageA), check(pageA, pageA)}},
        {"the page moves itself", {ask(), start(), commit(pageB), check(pageBMoved, pageBMoved)}},
        {"the next load asked for, then started",
         {commit(pageA), ask(), check(pageB, pageA), start(), check(pageB, pageA), commit(pageB), check(pageB, pageB)}},
        // The old page's own start and commit reach us after the owner asked for the next.
        {"the old page comes after the next is asked for",
         {start(), ask(), commit(pageA), check(pageB, pageA), start(), check(pageB, pageA)}},
        {"a load the page starts", {commit(pageA), start(), check(pageB, pageA), commit(pageB), check(pageB, pageB)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentAddress document;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.kind) {
            case Step::Ask: document.asked(); break;
            case Step::Start: document.started(); break;
            case Step::Commit: document.committed(step.address); break;
            case Step::Check: EXPECT_EQ(document.document(step.address), step.held) << "step " << i; break;
            }
        }
    }
}

}  // namespace
}  // namespace kit
