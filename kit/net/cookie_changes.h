#pragma once
// (internal to kit/net)

namespace kit::net {

// Compares the jar with what the store last reported; when they differ, writes
// the store's file and tells its observers. After every transfer and every edit.
void noteCookieChanges();

}  // namespace kit::net
