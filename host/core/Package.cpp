#include "host/core/Package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "base/MachineMemory.h"
#include "base/RuntimeError.h"
#include "host/core/DrawingLock.h"
#include "host/core/FileAttributes.h"
#include "host/core/FileSystem.h"
#include "host/core/LibzipWriter.h"
#include "host/core/PartCache.h"
#include "host/core/PartSerializer.h"
#include "host/core/Relationships.h"
#include "host/core/TempFile.h"
#include "host/core/ZipWriter.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

[[noreturn]] void Fail(const std::string& path, const std::string& problem) {
    throw RuntimeError(HostError::BadArgument, path + ": " + problem);
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// Refuses what is recognisably not a .vsdx package by its first bytes.
void CheckKind(const std::string& path, const std::string& head) {
    if (head.empty()) {
        Fail(path, "the file is empty, not a .vsdx drawing");
    }
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        Fail(path, "a binary .vsd drawing; this format is not supported yet (save it as .vsdx)");
    }
    std::size_t i = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) {
        ++i;
    }
    if (i < head.size() && head[i] == '<') {
        if (head.find("VisioDocument") != std::string::npos) {
            Fail(path, "an XML .vdx drawing; this format is not supported yet (save it as .vsdx)");
        }
        Fail(path, "an XML file, not a .vsdx drawing (a .vsdx drawing is a ZIP package)");
    }
    if (!StartsWith(head, "PK")) {
        Fail(path, "not a .vsdx drawing (not a ZIP package)");
    }
}

// A file that is not a regular one is no drawing: what it is instead.
void RefuseSpecial(const std::string& path, mode_t mode) {
    if (S_ISREG(mode)) {
        return;
    }
    if (S_ISDIR(mode)) {
        Fail(path, "is a folder, not a drawing");
    }
    if (S_ISFIFO(mode)) {
        Fail(path, "is a pipe (FIFO), not a drawing file");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        Fail(path, "is a device, not a drawing file");
    }
    if (S_ISSOCK(mode)) {
        Fail(path, "is a socket, not a drawing file");
    }
    Fail(path, "is not a regular file, not a drawing file");
}

// The most bytes a drawing file may hold: never more than the machine's
// physical memory (no bound from it when it cannot be told).
std::uint64_t FileLimit(const PackageLimits& limits) {
    return std::min(limits.maxFileBytes, base::PhysicalMemoryBytes().value_or(UINT64_MAX));
}

std::string Megabytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

[[noreturn]] void FailTooLarge(const std::string& path, std::uint64_t size, std::uint64_t limit) {
    Fail(path, "the file holds " + Megabytes(size) +
                   ", more than this program reads as a drawing on this machine (" +
                   Megabytes(limit) + ")");
}

// An open file descriptor, closed when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Up to `count` bytes of the file from `offset` (fewer at its end).
std::string ReadAt(const std::string& path, int fd, std::uint64_t offset, std::uint64_t count) {
    std::string out(static_cast<std::size_t>(count), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n =
            ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            Fail(path, std::string("cannot read the file: ") + std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

// Opens `path` when it names a regular file (through links) of at most
// `limit` bytes whose first and last bytes are a package's; throws naming
// the problem otherwise. A special file is refused by what its name is before it is
// opened (opening a pipe waits for a writer, opening a device may act on it),
// and by what the descriptor is after, should the name change in between.
void OpenDrawingFile(const std::string& path, std::uint64_t limit, Descriptor& file,
                     struct stat& st) {
    if (::stat(path.c_str(), &st) != 0) {
        Fail(path, std::string("cannot open the file: ") + std::strerror(errno));
    }
    RefuseSpecial(path, st.st_mode);
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        Fail(path, std::string("cannot open the file: ") + std::strerror(errno));
    }
    RefuseSpecial(path, st.st_mode);
    CheckKind(path, ReadAt(path, file.fd, 0, 4096));
    // A package ends in its directory's end record, within the last 64 KB
    // (its comment) and 22 bytes (the record): without it, the file is
    // refused before it is read whole.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t tail = std::min<std::uint64_t>(size, 65535 + 22);
    if (ReadAt(path, file.fd, size - tail, tail).find("PK\x05\x06") == std::string::npos) {
        Fail(path, "damaged ZIP package (no central directory: the file may be truncated)");
    }
    if (size > limit) {
        FailTooLarge(path, size, limit);
    }
}

// The whole file at `path`, and its identity as read: a change during the
// read shows as a change on disk afterwards.
std::vector<char> ReadWhole(const std::string& path, const PackageLimits& limits,
                            FileIdentity& identity) {
    const std::uint64_t limit = FileLimit(limits);
    Descriptor file;
    struct stat st {};
    OpenDrawingFile(path, limit, file, st);
    std::vector<char> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(file.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            Fail(path, std::string("cannot read the file: ") + std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
        // A file that grows while it is read stops at the limit too.
        if (bytes.size() > limit) {
            FailTooLarge(path, bytes.size(), limit);
        }
    }
    if (::fstat(file.fd, &st) == 0) {
        identity = FileIdentity::FromStat(st);
    }
    return bytes;
}

// The safe copy of the drawing at `path` that a save writing it in place
// keeps (see TempFile.h), when there is one: while it exists the drawing may
// be half written, and the copy holds it whole as it was.
std::optional<SafeCopy> SafeCopyFor(const std::string& path) {
    struct stat st {};
    const std::string target = SaveTargetOf(path);
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    return FindSafeCopy(target, static_cast<std::uint64_t>(st.st_ino));
}

// The drawing at `path` as its safe copy holds it, when there is one that
// reads as a package. The identity is the drawing file's when the save that
// kept the copy died; while one is writing it, an identity no file has, so
// that the drawing shows as changed on disk however the write ends.
std::optional<std::vector<char>> ReadSafeCopy(const std::string& path, const PackageLimits& limits,
                                              FileIdentity& identity) {
    const std::optional<SafeCopy> safe = SafeCopyFor(path);
    if (!safe) {
        return std::nullopt;
    }
    std::vector<char> bytes;
    try {
        FileIdentity ignored;
        bytes = ReadWhole(safe->path, limits, ignored);
    } catch (const RuntimeError&) {
        // Not this user's to read, or gone meanwhile: the drawing is what it is.
        return std::nullopt;
    }
    std::optional<FileIdentity> now = FileIdentity::Of(path);
    if (!now) {
        return std::nullopt;
    }
    if (safe->live) {
        now->size = -1;
    }
    identity = *now;
    return bytes;
}

// The whole drawing at `path` and its identity as read: from its safe copy
// while a save writes it in place (or a save that did died), read again when
// such a save began or ended during the read.
std::vector<char> ReadFile(const std::string& path, const PackageLimits& limits,
                           FileIdentity& identity) {
    for (int attempt = 0;; ++attempt) {
        if (std::optional<std::vector<char>> kept = ReadSafeCopy(path, limits, identity)) {
            return std::move(*kept);
        }
        const std::optional<FileIdentity> before = FileIdentity::Of(path);
        std::vector<char> bytes = ReadWhole(path, limits, identity);
        if (attempt >= 20 || (before == identity && !SafeCopyFor(path))) {
            return bytes;
        }
    }
}

void FlushFolderOf(const std::string& path) {
    const int dfd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Writes `size` bytes of `data` to `fd` from `offset`; false (errno set) when
// it cannot.
bool WriteAt(int fd, const char* data, std::size_t size, std::uint64_t offset) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the bytes of `from` to the start of `to`, up to the end of `from`;
// their count, or -1 (errno set) when they cannot be copied.
std::int64_t CopyContent(int from, int to) {
    std::vector<char> buf(1 << 20);
    std::uint64_t at = 0;
    while (true) {
        const ssize_t n = ::pread(from, buf.data(), buf.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            return static_cast<std::int64_t>(at);
        }
        if (!WriteAt(to, buf.data(), static_cast<std::size_t>(n), at)) {
            return -1;
        }
        at += static_cast<std::uint64_t>(n);
    }
}

[[noreturn]] void FailSave(const std::string& why) {
    throw RuntimeError(HostError::InvalidOperation, why);
}

void Discard(const TempFile& tmp) {
    ::unlink(tmp.path.c_str());
    ::close(tmp.fd);
}

// Writes `bytes` over the drawing file at `target` through the file itself,
// so that it keeps its inode, and with it its owner, group, mode, extended
// attributes and every name it has. First its bytes go to a safe copy beside
// it (the new temporary file `tmp`, renamed once it is flushed; or the safe
// copy of a save that died writing it, which holds the drawing as it was
// before); then the new bytes are written over the drawing, cut to their
// size and flushed; then the safe copy goes. When the write fails the old
// bytes are written back from the safe copy; should even that fail, the safe
// copy stays (opens read it, the next save starts from it) and the error
// names it. Returns the file's new identity (same inode, new size and time).
std::optional<FileIdentity> WriteInPlace(const std::string& target, const std::vector<char>& bytes,
                                         TempFile tmp) {
    Descriptor file;
    file.fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
        const std::string why = std::strerror(errno);
        Discard(tmp);
        FailSave("cannot open the file to write it: " + why);
    }
    if (!S_ISREG(st.st_mode)) {
        Discard(tmp);
        FailSave("it is not a regular file");
    }
    const auto inode = static_cast<std::uint64_t>(st.st_ino);
    if (std::optional<TempFile> dead = AdoptSafeCopy(target, inode)) {
        Discard(tmp);
        tmp = *dead;
    } else {
        // The copy is readable by whoever may read the drawing.
        (void)::fchown(tmp.fd, static_cast<uid_t>(-1), st.st_gid);
        std::string why;
        if (CopyContent(file.fd, tmp.fd) < 0) {
            why = std::string("cannot copy the drawing beside it: ") + std::strerror(errno);
        } else if (::fchmod(tmp.fd, st.st_mode & 0666) != 0 || ::fsync(tmp.fd) != 0) {
            why = std::string("cannot flush the copy of the drawing: ") + std::strerror(errno);
        }
        if (!why.empty()) {
            Discard(tmp);
            FailSave(why);
        }
        try {
            MarkSafeCopy(tmp, target, inode);
        } catch (const RuntimeError& e) {
            Discard(tmp);
            FailSave(e.Description());
        }
    }
    auto restore = [&](const std::string& problem) {
        const std::string why = problem + ": " + std::strerror(errno);
        const std::int64_t size = CopyContent(tmp.fd, file.fd);
        if (size >= 0 && ::ftruncate(file.fd, static_cast<off_t>(size)) == 0 &&
            ::fsync(file.fd) == 0) {
            Discard(tmp);
            FlushFolderOf(target);
            FailSave(why + "; the drawing is as it was");
        }
        ::close(tmp.fd);
        FailSave(why + "; the drawing may be damaged: its previous content is kept in " + tmp.path);
    };
    if (!WriteAt(file.fd, bytes.data(), bytes.size(), 0)) {
        restore("cannot write the file");
    }
    if (::ftruncate(file.fd, static_cast<off_t>(bytes.size())) != 0) {
        restore("cannot cut the file to its new size");
    }
    if (::fsync(file.fd) != 0) {
        restore("cannot flush the file");
    }
    std::optional<FileIdentity> id = FileIdentity::OfDescriptor(file.fd);
    Discard(tmp);
    FlushFolderOf(target);
    return id;
}

// Writes `bytes` over `target`: atomically by a temporary file beside it,
// given the replaced file's attributes (`old`, when `replacing`), flushed,
// renamed over it, the folder flushed; or, for a drawing that has more than
// one name or whose owner or group this user may not give a new file, in
// place (WriteInPlace). Returns the new file's identity; throws the reason
// as base::RuntimeError, leaving the target as it was.
std::optional<FileIdentity> Replace(const std::string& target, const std::vector<char>& bytes,
                                    bool replacing, const struct stat& old) {
    const TempFile tmp = CreateTempBeside(target, replacing);
    if (replacing && (old.st_nlink > 1 || !GiveOwner(tmp.fd, old))) {
        return WriteInPlace(target, bytes, tmp);
    }
    auto fail = [&](const std::string& why) {
        ::unlink(tmp.path.c_str());
        ::close(tmp.fd);
        throw RuntimeError(HostError::InvalidOperation, why);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(tmp.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(std::string("cannot write the new file: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (replacing) {
        try {
            KeepAttributes(target, old, tmp.fd);
        } catch (const RuntimeError& e) {
            fail(e.Description());
        }
    }
    if (::fsync(tmp.fd) != 0) {
        fail(std::string("cannot flush the new file: ") + std::strerror(errno));
    }
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) {
        fail(std::string("cannot replace the file: ") + std::strerror(errno));
    }
    FlushFolderOf(target);
    std::optional<FileIdentity> id = FileIdentity::OfDescriptor(tmp.fd);
    ::close(tmp.fd);
    return id;
}

}  // namespace

std::uint64_t MachineXmlBudget() {
    if (const std::optional<std::uint64_t> setting = base::MemoryLimitSetting()) {
        return *setting;
    }
    const std::uint64_t available = base::AvailableMemoryBytes().value_or(4ull << 30);
    return std::max<std::uint64_t>(available / 4 * 3, 256ull << 20);
}

Package::~Package() = default;

void Package::CheckFile(const std::string& path, PackageLimits limits) {
    if (std::optional<SafeCopy> safe = SafeCopyFor(path)) {
        try {
            Descriptor file;
            struct stat st {};
            OpenDrawingFile(safe->path, FileLimit(limits), file, st);
            return;
        } catch (const RuntimeError&) {
            // Judged by the drawing itself, below.
        }
    }
    Descriptor file;
    struct stat st {};
    OpenDrawingFile(path, FileLimit(limits), file, st);
}

std::unique_ptr<Package> Package::Open(const std::string& path, PackageLimits limits) {
    std::unique_ptr<Package> pkg(new Package());
    pkg->m_path = path;
    std::vector<char> bytes = ReadFile(path, limits, pkg->m_identity);
    pkg->m_parts = std::make_unique<PartCache>(limits);
    pkg->m_parts->Adopt(ZipArchive::Open(std::move(bytes), path));
    return pkg;
}

const std::vector<std::string>& Package::PartNames() const {
    return m_parts->Names();
}

bool Package::HasPart(const std::string& name) const {
    return m_parts->Find(name) != nullptr;
}

std::string Package::ReadPart(const std::string& name) const {
    return m_parts->Read(name);
}

pugi::xml_document& Package::Xml(const std::string& name) {
    return m_parts->Xml(name);
}

pugi::xml_document* Package::ParsedXml(const std::string& name) {
    Part* part = m_parts->Find(name);
    return part ? part->dom.get() : nullptr;
}

pugi::xml_document* Package::TryXml(const std::string& name) {
    try {
        return &Xml(name);
    } catch (const RuntimeError&) {
        return nullptr;
    }
}

void Package::PreloadXml(const std::vector<std::string>& names) {
    m_parts->Preload(names);
}

void Package::KeepOfShapes(const std::vector<std::string>& pageParts, const ShapeContent& content) {
    m_parts->KeepOfShapes(pageParts, content);
}

void Package::MarkChanged(const std::string& name) {
    m_parts->MarkChanged(name);
}

bool Package::IsChanged(const std::string& name) const {
    const Part* part = m_parts->Find(name);
    return part && (part->changed || part->hasBytes);
}

bool Package::AnyChanged() const {
    return m_parts->AnyChanged();
}

void Package::SetPartBytes(const std::string& name, std::string bytes) {
    m_parts->SetBytes(name, std::move(bytes));
}

std::string Package::Serialize(const pugi::xml_document& doc) {
    std::string out;
    SerializeInPieces(doc, [&](std::string piece) { out += HexCharRefs(std::move(piece)); });
    return out;
}

void Package::Save(const std::string& path, const Progress& progress) {
    const std::string target = SaveTargetOf(path);
    auto refuse = [&](const std::string& why) {
        throw RuntimeError(HostError::InvalidOperation, path + ": cannot save (" + why + ")");
    };
    if (m_parts->Cuts()) {
        refuse("it was opened to read some of its cells only");
    }
    if (std::optional<std::string> problem = WriteProblem(target)) {
        refuse(*problem);
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;

    // The new package is built in memory, then written to a temporary file
    // whose name does not grow with the drawing's.
    std::vector<char> written;
    try {
        if (!WriteZip(*m_parts, written, progress)) {
            written.clear();
            WriteZipWithLibzip(*m_parts, written, progress);
        }
    } catch (const std::exception& ex) {
        refuse(ex.what());
    }
    try {
        if (std::optional<FileIdentity> id = Replace(target, written, replacing, old)) {
            m_identity = *id;
        }
    } catch (const RuntimeError& e) {
        refuse(e.Description());
    }
    m_parts->Adopt(ZipArchive::Open(std::move(written), path));
    m_path = path;
    // What dead writers of the drawing left beside it: their temporary
    // files, and a lock file of ours that no live process holds. Here, not
    // at an open, so that reading a drawing leaves its folder as it was.
    RemoveLeftoverTemps(target);
    DrawingLock::RemoveStale(target);
    if (progress) {
        progress(1000, 1000);
    }
}

std::string Package::RelsPartOf(const std::string& part) {
    return RelationshipsPartOf(part);
}

std::string Package::ResolveTarget(const std::string& fromPart, const std::string& target) {
    return ResolveRelationshipTarget(fromPart, target);
}

std::unordered_map<std::string, std::string> Package::Relationships(const std::string& part) {
    const std::string rels = RelsPartOf(part);
    if (!HasPart(rels)) {
        return {};
    }
    return RelationshipTargets(Xml(rels), part);
}

std::string Package::RelatedPart(const std::string& part, std::string_view typeSuffix) {
    const std::string rels = RelsPartOf(part);
    if (!HasPart(rels)) {
        return {};
    }
    return RelatedTarget(Xml(rels), part, typeSuffix);
}

}  // namespace host
