// The libzip functions the package (and the tests' drawing builders) call,
// forwarded to libzip loaded on first use. Programs that never open a drawing
// (`jotlet text`, `jotlet --help`) then never load libzip nor the compression
// and crypto libraries it brings, which cost more start-up than their own
// work. Each definition has the header's own prototype, so the compiler
// checks that the forwarding matches the library.

#include <dlfcn.h>
#include <zip.h>

#include <stdexcept>
#include <string>

#ifndef JOTLET_LIBZIP_SONAME
#error "JOTLET_LIBZIP_SONAME must name the libzip the build was configured with"
#endif

namespace {

// The one list behind both the pointer table and the symbol lookup. A further libzip function
// needs its name here and a forwarding definition below; a definition without the name does not
// compile, as the table then has no such member.
#define JOTLET_ZIP_FUNCTIONS(X)                  \
    X(zip_close)                                 \
    X(zip_discard)                               \
    X(zip_error_code_zip)                        \
    X(zip_error_fini)                            \
    X(zip_error_init)                            \
    X(zip_error_set)                             \
    X(zip_error_strerror)                        \
    X(zip_error_to_data)                         \
    X(zip_fclose)                                \
    X(zip_file_add)                              \
    X(zip_file_get_external_attributes)          \
    X(zip_file_get_error)                        \
    X(zip_file_set_mtime)                        \
    X(zip_fopen_index)                           \
    X(zip_fread)                                 \
    X(zip_get_error)                             \
    X(zip_get_num_entries)                       \
    X(zip_open)                                  \
    X(zip_open_from_source)                      \
    X(zip_register_progress_callback_with_state) \
    X(zip_set_file_compression)                  \
    X(zip_source_buffer)                         \
    X(zip_source_buffer_create)                  \
    X(zip_source_close)                          \
    X(zip_source_free)                           \
    X(zip_source_function)                       \
    X(zip_source_keep)                           \
    X(zip_source_open)                           \
    X(zip_source_read)                           \
    X(zip_source_stat)                           \
    X(zip_source_zip)                            \
    X(zip_stat_index)                            \
    X(zip_stat_init)

// The table of libzip's entry points, one pointer per listed function, filled by Load and read
// through Zip.
struct ZipApi {
// For zip_fread this gives a member zip_fread of the type the header declares. The leading ::
// names the global function rather than the member of the same name, and decltype takes its type
// without calling it.
#define JOTLET_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    JOTLET_ZIP_FUNCTIONS(JOTLET_ZIP_MEMBER)
#undef JOTLET_ZIP_MEMBER
};

// Fills the table or throws; a partly filled table is never returned, so the forwarders call
// through its pointers without testing them.
ZipApi Load() {
    // RTLD_NOW resolves the library's own undefined functions at once, so a missing dependency
    // fails here and not in the middle of a later call. RTLD_LOCAL keeps its symbols from being
    // used to resolve libraries loaded afterwards.
    void* lib = ::dlopen(JOTLET_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        // Asked for once and kept, since dlerror clears its message when read. It may return null,
        // which must not be appended to a string.
        const char* why = ::dlerror();
        throw std::runtime_error(std::string("cannot load the ZIP library ") +
                                 JOTLET_LIBZIP_SONAME + ": " + (why ? why : "unknown error"));
    }
    ZipApi api;
    // Never unloaded: the package's handles live until exit.
#define JOTLET_ZIP_LOOKUP(name)                                                           \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));                  \
    if (api.name == nullptr) {                                                            \
        throw std::runtime_error(std::string("the ZIP library ") + JOTLET_LIBZIP_SONAME + \
                                 " lacks " #name);                                        \
    }
    // Looks up each listed name in turn; the first one missing throws, even if the program would
    // not have called that function.
    JOTLET_ZIP_FUNCTIONS(JOTLET_ZIP_LOOKUP)
#undef JOTLET_ZIP_LOOKUP
    return api;
}

// Loaded once, on the first call from any thread.
const ZipApi& Zip() {
    // Threads arriving during the load wait for it. If Load throws, the table stays unset and the
    // next call tries again, so a forwarder can throw std::runtime_error where libzip itself would
    // return an error code.
    static const ZipApi api = Load();
    return api;
}

}  // namespace

// From here on each definition takes the place of libzip's function for the program's callers and
// passes arguments and result through unchanged, so libzip's ownership rules hold as they are.
// When this one fails, the archive is still open and must be closed again or discarded.
int zip_close(zip_t* za) {
    return Zip().zip_close(za);
}
// Frees the archive without writing changes, which suits the read-only handles of ZipArchive.
void zip_discard(zip_t* za) {
    Zip().zip_discard(za);
}
int zip_error_code_zip(const zip_error_t* error) {
    return Zip().zip_error_code_zip(error);
}
void zip_error_fini(zip_error_t* error) {
    Zip().zip_error_fini(error);
}
// ZipArchive::Open calls this before any other libzip function, so if nothing used libzip earlier,
// a library that cannot be loaded is reported from here.
void zip_error_init(zip_error_t* error) {
    Zip().zip_error_init(error);
}
void zip_error_set(zip_error_t* error, int ze, int se) {
    Zip().zip_error_set(error, ze, se);
}
// The text belongs to the error object; copy it before zip_error_fini.
const char* zip_error_strerror(zip_error_t* error) {
    return Zip().zip_error_strerror(error);
}
zip_int64_t zip_error_to_data(const zip_error_t* error, void* data, zip_uint64_t length) {
    return Zip().zip_error_to_data(error, data, length);
}
int zip_fclose(zip_file_t* file) {
    return Zip().zip_fclose(file);
}
// On success the archive owns the source; on failure the caller still has to free it.
zip_int64_t zip_file_add(zip_t* za, const char* name, zip_source_t* source, zip_flags_t flags) {
    return Zip().zip_file_add(za, name, source, flags);
}
int zip_file_get_external_attributes(zip_t* za, zip_uint64_t index, zip_flags_t flags,
                                     zip_uint8_t* opsys, zip_uint32_t* attributes) {
    return Zip().zip_file_get_external_attributes(za, index, flags, opsys, attributes);
}
// Errors of reading one opened entry; those of opening it are in the archive's error, from
// zip_get_error.
zip_error_t* zip_file_get_error(zip_file_t* file) {
    return Zip().zip_file_get_error(file);
}
int zip_file_set_mtime(zip_t* za, zip_uint64_t index, time_t mtime, zip_flags_t flags) {
    return Zip().zip_file_set_mtime(za, index, mtime, flags);
}
zip_file_t* zip_fopen_index(zip_t* za, zip_uint64_t index, zip_flags_t flags) {
    return Zip().zip_fopen_index(za, index, flags);
}
// Returns the number of bytes read, which may be less than length, 0 at the end and -1 on an
// error.
zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length) {
    return Zip().zip_fread(file, buffer, length);
}
zip_error_t* zip_get_error(zip_t* za) {
    return Zip().zip_get_error(za);
}
zip_int64_t zip_get_num_entries(zip_t* za, zip_flags_t flags) {
    return Zip().zip_get_num_entries(za, flags);
}
zip_t* zip_open(const char* path, int flags, int* error) {
    return Zip().zip_open(path, flags, error);
}
zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
    return Zip().zip_open_from_source(source, flags, error);
}
// The callback and free_state go to libzip as they are, and it calls them directly, not through
// this table.
int zip_register_progress_callback_with_state(zip_t* za, double precision,
                                              zip_progress_callback callback,
                                              void (*free_state)(void*), void* state) {
    return Zip().zip_register_progress_callback_with_state(za, precision, callback, free_state,
                                                           state);
}
int zip_set_file_compression(zip_t* za, zip_uint64_t index, zip_int32_t method,
                             zip_uint32_t flags) {
    return Zip().zip_set_file_compression(za, index, method, flags);
}
// With freep 0 the data stays the caller's and must remain valid while the source is in use;
// otherwise libzip releases it with free.
zip_source_t* zip_source_buffer(zip_t* za, const void* data, zip_uint64_t length, int freep) {
    return Zip().zip_source_buffer(za, data, length, freep);
}
zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t length, int freep,
                                       zip_error_t* error) {
    return Zip().zip_source_buffer_create(data, length, freep, error);
}
int zip_source_close(zip_source_t* source) {
    return Zip().zip_source_close(source);
}
// Drops one reference, the counterpart of zip_source_keep; the source goes away with its last one.
// Not to be called on a source that an archive has taken over.
void zip_source_free(zip_source_t* source) {
    Zip().zip_source_free(source);
}
// libzip calls the callback for each operation on the source, so userdata must live as long as the
// source does.
zip_source_t* zip_source_function(zip_t* za, zip_source_callback callback, void* userdata) {
    return Zip().zip_source_function(za, callback, userdata);
}
void zip_source_keep(zip_source_t* source) {
    Zip().zip_source_keep(source);
}
int zip_source_open(zip_source_t* source) {
    return Zip().zip_source_open(source);
}
zip_int64_t zip_source_read(zip_source_t* source, void* data, zip_uint64_t length) {
    return Zip().zip_source_read(source, data, length);
}
int zip_source_stat(zip_source_t* source, zip_stat_t* stat) {
    return Zip().zip_source_stat(source, stat);
}
// The data is read from the other archive when the source is, which for an added entry is during
// zip_close; the other archive must stay open until then.
zip_source_t* zip_source_zip(zip_t* za, zip_t* source, zip_uint64_t index, zip_flags_t flags,
                             zip_uint64_t start, zip_int64_t length) {
    return Zip().zip_source_zip(za, source, index, flags, start, length);
}
// Fields that libzip could not supply are absent from the valid bits of stat, so test those before
// using a field.
int zip_stat_index(zip_t* za, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat) {
    return Zip().zip_stat_index(za, index, flags, stat);
}
void zip_stat_init(zip_stat_t* stat) {
    Zip().zip_stat_init(stat);
}
