#pragma once
// httplib's server keeps a connection a client holds open for its keep-alive
// time (seconds) after stop(), and stop() waits for it. Ending those connections
// from our side lets a server stop at once.

namespace devsite {

// Shuts down every connection this process accepted on the loopback port: the
// server thread serving it reads the end and closes it.
void endAcceptedConnections(int port);

}  // namespace devsite
