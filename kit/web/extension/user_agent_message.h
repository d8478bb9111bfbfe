#pragma once
// What the engine and its web process extension say to each other.

namespace kit {

// The client's agent, a string, sent to every web process when it changes.
// The same string is given to each web process as it starts.
inline constexpr char userAgentMessage[] = "kelva.user-agent";

}  // namespace kit
