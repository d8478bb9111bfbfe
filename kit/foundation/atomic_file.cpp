/*
 * Writes whole files by way of a temporary file beside the target, which is flushed and renamed
 * over it, and can also hand such writes to one background thread. writeFileAtomicallyLater
 * appends to a shared queue under its mutex and starts the thread on first use. writeForever pops
 * each write and does it with the lock released. waitForQueuedWrites waits on the same condition
 * variable until nothing is queued or being written.
 */
#include "kit/foundation/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include "kit/foundation/log.h"
#include "kit/foundation/queue.h"

namespace kit {
namespace {

struct QueuedWrite {
    std::string path;
    std::string contents;
    FileAccess access;
};

// The writes of writeFileAtomicallyLater and the one thread that makes them.
// Never freed: the thread may still be writing while statics are destroyed.
struct WriteQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QueuedWrite> writes;
    // True while the thread holds a write it has already popped, so a waiter that only checked for
    // an empty deque would return before that write ends.
    bool writing = false;
    bool started = false;
};

WriteQueue& writeQueue() {
    static auto* queue = new WriteQueue;
    return *queue;
}

[[noreturn]] void writeForever() {
    WriteQueue& queue = writeQueue();
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.changed.wait(lock, [&] { return !queue.writes.empty(); });
        QueuedWrite write = std::move(queue.writes.front());
        queue.writes.pop_front();
        queue.writing = true;
        // The lock is released for the disk work so that callers can keep queuing, while writing
        // stays true.
        lock.unlock();
        if (!writeFileAtomically(write.path, write.contents, write.access)) log("kelva: could not write %@", write.path);
        lock.lock();
        queue.writing = false;
        queue.changed.notify_all();
    }
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view contents, FileAccess access) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    static std::atomic<unsigned> serial{0};
    // The process id plus a per-process counter keeps names apart across processes and threads,
    // e.g. "cookies.txt.tmp-4242-7"; O_EXCL fails rather than reuse an existing file.
    std::string temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    access == FileAccess::OwnerOnly ? 0600 : 0666);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        // Only EINTR retries; a zero or negative count ends the loop as a failure.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    while (ok && ::fsync(fd) != 0) ok = errno == EINTR;
    // A failed close fails the write even when every write and the fsync succeeded.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

void writeFileAtomicallyLater(std::string path, std::string contents, FileAccess access) {
    WriteQueue& queue = writeQueue();
    std::lock_guard lock(queue.mutex);
    queue.writes.push_back({std::move(path), std::move(contents), access});
    if (!queue.started) {
        queue.started = true;
        startThread(writeForever);
        // Registered only once, together with the thread, so that exit waits for the queue.
        std::atexit(waitForQueuedWrites);
    }
    queue.changed.notify_all();
}

void waitForQueuedWrites() {
    WriteQueue& queue = writeQueue();
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.writes.empty() && !queue.writing; });
}

}  // namespace kit
