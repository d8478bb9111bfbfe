#pragma once
// The page bridge: carries out one "kelvacallback" request for the page whose
// web view asked. No answer goes back to the page; the caller refuses the load.
#include <string>

class RVQWebViewController;

void runBridgeCommand(RVQWebViewController& page, const std::string& address);
