#pragma once
// Writing a whole file so that a crash or a kill leaves either the old file or
// the new one, never half of one.
#include <string>
#include <string_view>

namespace kit {

// Who may read the file: its owner only (the default: session values, cookies),
// or whoever the umask lets read an ordinary new file.
enum class FileAccess { OwnerOnly, Shared };

// Writes `contents` to a new file beside `path` (making the folder when it is
// missing), flushes it to disk and renames it over `path`. False, with `path`
// as it was and no new file left behind, when any step fails. Any thread; two
// writers of one path never share a temporary file.
bool writeFileAtomically(const std::string& path, std::string_view contents,
                         FileAccess access = FileAccess::OwnerOnly);

// The same write, done on a thread of its own so that the caller never waits for
// the disk (a flush can take tens of milliseconds on a phone's storage). Writes
// happen in the order queued; a failure is logged. The process waits for the
// queue at exit.
void writeFileAtomicallyLater(std::string path, std::string contents, FileAccess access = FileAccess::OwnerOnly);
// Returns once every write queued before the call has ended.
void waitForQueuedWrites();

}  // namespace kit
