/*
 * Checks that the general pasteboard, with its store set to null, keeps a string in memory. The
 * string is absent at first, reads back as written, and an empty string is kept as a value.
 */
#include "kit/ui/pasteboard.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

TEST(PasteboardTest, StringRoundTripInMemory) {
    Pasteboard& board = Pasteboard::generalPasteboard();
    board.setStore(nullptr);
    EXPECT_EQ(board.string(), std::nullopt);
    board.setString("http://example.test/a b+c 咔咔");
    EXPECT_EQ(board.string(), "http://example.test/a b+c 咔咔");
    board.setString("");
    EXPECT_EQ(board.string(), "");  // empty is a value, not absent
    board.setStore(nullptr);
}

}  // namespace
}  // namespace kit
