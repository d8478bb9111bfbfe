/*
 * Runs one background thread that accepts loopback connections on a port the kernel picks and
 * serves them one after another: it reads a request up to the end of its header plus any
 * Content-Length body, records it, waits while answers are held, then sends the canned 200 answer
 * or closes without a byte. The answer body and the request list are shared with the test thread
 * under one mutex; the stop and hold flags are atomics the loop polls. Serving starts in the
 * constructor, and the destructor stops and joins the thread before closing the listener.
 */
#pragma once
// A loopback HTTP server for tests that must see a request's exact bytes and send
// any answer bytes at all (or none): one canned answer for every connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/loopback_server.h"

class RawHttpServer {
public:
    RawHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // Port 0 from the zeroed address lets the kernel choose a free port; getsockname below
        // reads back which one.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, so the thread sees a bound, listening socket and a set port.
        thread_ = std::thread([this] { serve(); });
    }
    ~RawHttpServer() {
        // Stop before join: the loop only leaves once it sees the flag. The listener is closed
        // after the join, so the thread never polls a closed descriptor.
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    // Host and port only, with no scheme; the port is the one read back in the constructor.
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // The body of a 200 answer; nothing closes the connection without a byte.
    void answerWith(std::optional<std::string> body) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
    }
    // While held, a request is read and its answer waits until the hold ends.
    void holdAnswers(bool hold) { held_ = hold; }
    // Every request as it arrived: request line, header fields and body.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            // The 50 ms timeout bounds how long the loop takes to notice stopping_ when nobody
            // connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            // Blocks this thread, so a second client waits in the listen backlog until this
            // request is done.
            std::string request = readRequest(fd);
            std::optional<std::string> body;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                // The body is copied when the request arrives, so an answerWith call during a hold
                // changes only later connections.
                body = body_;
            }
            // A poll on zero descriptors is a 10 ms sleep; stopping_ also ends the wait so the
            // destructor cannot hang on a hold.
            while (held_ && !stopping_) {
                pollfd none{-1, 0, 0};
                ::poll(&none, 0, 10);
            }
            if (body) {
                std::string answer =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body->size()) +
                    "\r\nConnection: close\r\n\r\n" + *body;
                ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    static std::string readRequest(int fd) {
        std::string data;
        char buffer[65536];
        // npos means the header end has not been seen yet, so the loop reads on.
        std::size_t wanted = std::string::npos;
        while (data.size() < wanted) {
            pollfd p{fd, POLLIN, 0};
            // Five seconds of silence, a closed peer or a receive error ends the read with
            // whatever arrived.
            if (::poll(&p, 1, 5000) <= 0) break;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
            std::size_t end = data.find("\r\n\r\n");
            // Example: the blank line starts at 100 and the header says Content-Length: 5, so
            // wanted is 100 + 4 + 5 = 109. Only the first exact-case match before the header end
            // counts; without one the body is taken as empty.
            if (wanted == std::string::npos && end != std::string::npos) {
                std::size_t length = 0;
                std::size_t at = data.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", so strtoul starts at the digits.
                if (at != std::string::npos && at < end) length = std::strtoul(data.c_str() + at + 16, nullptr, 10);
                wanted = end + 4 + length;
            }
        }
        return data;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> held_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::optional<std::string> body_;
    std::vector<std::string> requests_;
};
