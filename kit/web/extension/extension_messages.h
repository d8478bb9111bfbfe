#pragma once
// What the engine and its web process extension say to each other.

namespace kit {

// The client's agent, a string, sent to every web process when it changes.
// The same string is given to each web process as it starts.
inline constexpr char userAgentMessage[] = "kelva.user-agent";

// From a page to its view, (sas): what a document of the page reports, from the
// extension's own script world, which the page's scripts can neither see nor
// speak in. The kind, then its fields:
//  "here"   id, origin         a frame's document is there (or shown again)
//  "gone"   id                 ... and is gone
//  "tap"    url, scheme, document   a link was tapped, before its navigation is decided
//  "scroll" "top" or "down"    the top document's top came into view or left it
inline constexpr char pageReportMessage[] = "kelva.page-report";

// From a view to its page, no parameters: which process the page runs in. The
// reply carries one end of a socket pair the web process made; its peer
// credentials give the process's id as the view's own process counts them (the
// id the web process sees itself is its sandbox's, which means nothing outside).
inline constexpr char processQueryMessage[] = "kelva.process";

}  // namespace kit
