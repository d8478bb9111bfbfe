/*
 * Tests formParts and multipartBoundary on the client's layout, which opens with a line break and
 * has no closing delimiter, and on the standard layout, and checks binary file parts and boundary
 * parameters.
 */
#include <gtest/gtest.h>

#include "devsite/multipart.h"

namespace devsite {
namespace {

// Both bodies must give the same two parts with the second one empty; the standard body writes its
// header name in lower case, so header names must match regardless of case.
TEST(Multipart, ReadsTheClientsLayoutAndTheStandardOne) {
    struct Case {
        std::string name, body;
    } cases[] = {
        {"leading line break, no closing delimiter",
         "\r\n--B\r\nContent-Disposition: form-data; name=\"nid\"\r\n\r\n咔\r\n--B\r\n"
         "Content-Disposition: form-data; name=\"acode\"\r\n\r\n\r\n--B\r\n"},
        {"standard", "--B\r\nContent-Disposition: form-data; name=\"nid\"\r\n\r\n咔\r\n--B\r\n"
                     "content-disposition: form-data; name=\"acode\"\r\n\r\n\r\n--B--\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = formParts(c.body, "B");
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].name, "nid");
        EXPECT_EQ(parts[0].data, "咔");
        EXPECT_EQ(parts[1].name, "acode");
        EXPECT_EQ(parts[1].data, "");
    }
}

TEST(Multipart, FilePartKeepsItsBytesAndHeaders) {
    // Eight bytes given by length so the NUL survives; they include CR LF and a dash, so the part
    // may end only at the full delimiter.
    std::string data("\xff\xd8\r\n-\0\xff\xd9", 8);
    auto parts = formParts("\r\n--B\r\nContent-Disposition: form-data; name=\"attaches\"; filename=\"upload.jpg\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n" +
                               data + "\r\n--B\r\n",
                           "B");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "attaches");
    EXPECT_EQ(parts[0].filename, "upload.jpg");
    EXPECT_EQ(parts[0].contentType, "application/octet-stream");
    EXPECT_EQ(parts[0].data, data);
}

TEST(Multipart, Boundary) {
    EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=---1"), "---1");
    // A quoted boundary loses its quotes and ends at the semicolon; a non-multipart type gives no
    // boundary, and an empty boundary gives no parts.
    EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=\"a b\"; charset=x"), "a b");
    EXPECT_EQ(multipartBoundary("text/plain; boundary=x"), "");
    EXPECT_TRUE(formParts("--B\r\n\r\nx", "").empty());
}

}  // namespace
}  // namespace devsite
