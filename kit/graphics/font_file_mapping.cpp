// One mapping per font file in the process.
//
// Pango shapes with HarfBuzz, which maps a font file of its own
// (hb_blob_create_from_file), and Cairo draws with FreeType, which maps the
// same file again (FT_New_Face). The pages both read (a CJK font's character
// map and metrics, close to a megabyte) then count twice in the resident size.
// Defined here in the executable, the two functions take precedence over the
// libraries' own and hand out one shared read-only mapping per file; it is
// released when the last blob or face made from it is gone. A file that cannot
// be mapped goes to the libraries' own functions, which have fallbacks of their
// own.
#include <dlfcn.h>
#include <fcntl.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace kit {
namespace {

struct Mapping {
    const void* data = nullptr;
    size_t size = 0;
    int users = 0;
};

using FileId = std::pair<dev_t, ino_t>;

std::mutex& mappingsLock() {
    static std::mutex lock;
    return lock;
}

std::map<FileId, Mapping>& mappings() {
    static auto* all = new std::map<FileId, Mapping>;  // outlives faces closed at exit
    return *all;
}

// The file's mapping with one more user, made on first use; nothing when the
// file cannot be opened or is empty.
std::optional<std::pair<FileId, Mapping>> acquire(const char* path) {
    if (!path) return std::nullopt;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // HarfBuzz counts a blob's bytes in an unsigned int.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > UINT_MAX) {
        close(fd);
        return std::nullopt;
    }
    FileId id{info.st_dev, info.st_ino};
    std::lock_guard guard(mappingsLock());
    auto found = mappings().find(id);
    if (found == mappings().end()) {
        size_t size = static_cast<size_t>(info.st_size);
        void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            return std::nullopt;
        }
        found = mappings().emplace(id, Mapping{data, size, 0}).first;
    }
    close(fd);
    ++found->second.users;
    return std::pair{id, found->second};
}

void release(const FileId& id) {
    std::lock_guard guard(mappingsLock());
    auto found = mappings().find(id);
    if (found == mappings().end() || --found->second.users > 0) return;
    munmap(const_cast<void*>(found->second.data), found->second.size);
    mappings().erase(found);
}

template <typename Function>
Function libraryFunction(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A FreeType stream over a shared mapping: FreeType reads memory streams in
// place and closes the stream after the face is done with it.
struct MappedStream {
    FT_StreamRec stream{};
    FileId id;
};

void closeMappedStream(FT_Stream stream) {
    auto* mapped = reinterpret_cast<MappedStream*>(stream);
    release(mapped->id);
    delete mapped;
}

}  // namespace

}  // namespace kit

extern "C" {

__attribute__((visibility("default"))) hb_blob_t* hb_blob_create_from_file(const char* path) {
    auto mapping = kit::acquire(path);
    if (!mapping) {
        static auto own = kit::libraryFunction<hb_blob_t* (*)(const char*)>("hb_blob_create_from_file");
        return own ? own(path) : hb_blob_get_empty();
    }
    auto* id = new kit::FileId(mapping->first);
    return hb_blob_create(static_cast<const char*>(mapping->second.data),
                          static_cast<unsigned>(mapping->second.size), HB_MEMORY_MODE_READONLY, id,
                          [](void* data) {
                              auto* id = static_cast<kit::FileId*>(data);
                              kit::release(*id);
                              delete id;
                          });
}

__attribute__((visibility("default"))) FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index,
                                                            FT_Face* face) {
    static auto own = kit::libraryFunction<FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*)>("FT_New_Face");
    auto mapping = library ? kit::acquire(path) : std::nullopt;
    if (!mapping) return own ? own(library, path, index, face) : FT_Err_Cannot_Open_Resource;
    auto* mapped = new kit::MappedStream;
    mapped->id = mapping->first;
    mapped->stream.base = static_cast<unsigned char*>(const_cast<void*>(mapping->second.data));
    mapped->stream.size = static_cast<unsigned long>(mapping->second.size);
    mapped->stream.close = kit::closeMappedStream;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &mapped->stream;
    // FreeType closes the stream on failure too, which releases the mapping. A
    // file no driver reads goes to the library's own function, which fails it
    // as it always has (and looks for a Macintosh resource fork by its name).
    FT_Error error = FT_Open_Face(library, &args, index, face);
    if (error && own) error = own(library, path, index, face);
    return error;
}

}  // extern "C"
