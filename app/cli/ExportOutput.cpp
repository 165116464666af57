/*
 * Gathers a report's pieces in a buffer and passes them to standard output or a file. The
 * constructor picks the destination: an empty path means standard output, an existing target that
 * is not a regular file is opened in place, and otherwise a temporary file takes the bytes. Finish
 * must be the last call, since it sends what is still buffered and renames the temporary file over
 * the target. Destruction without it drops the buffered bytes and removes the temporary file.
 */
#include "ExportOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CliCommon.h"
#include "base/RuntimeError.h"
#include "host/core/FileAttributes.h"
#include "host/core/TempFile.h"

namespace cli {

namespace {

// Pieces are gathered to this size before they are written.
constexpr std::size_t kBlock = 1 << 20;

// "out/a.html" gives "out", "/a.html" gives "/" and a bare "a.html" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ReportOutput::ReportOutput(const std::string& path) : m_path(path) {
    m_buffer.reserve(kBlock);
    if (path.empty()) {
        return;
    }
    m_target = host::SaveTargetOf(path);
    struct stat old {};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    // m_temp stays empty on this path, which makes Finish stop after the flush and leaves the
    // destructor nothing to unlink.
    if (exists && !S_ISREG(old.st_mode)) {
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (m_fd < 0) {
            Fail(std::strerror(errno));
        }
        return;
    }
    // Refused as writing the file in place would be: a read-only report is
    // not replaced behind its owner's back.
    if (exists && ::access(m_target.c_str(), W_OK) != 0) {
        Fail(std::strerror(errno));
    }
    // Creating the temporary file and renaming it change the folder's entries, which takes write
    // and search permission there.
    if (::access(FolderOf(m_target).c_str(), W_OK | X_OK) != 0) {
        Fail(std::strerror(errno));
    }
    try {
        const host::TempFile temp = host::CreateTempBeside(m_target, exists);
        m_fd = temp.fd;
        m_temp = temp.path;
        if (exists) {
            host::KeepAttributes(m_target, old, m_fd);
        }
    } catch (const base::RuntimeError& e) {
        Fail(e.Description());
    }
}

ReportOutput::~ReportOutput() {
    if (!m_temp.empty() && !m_finished) {
        ::unlink(m_temp.c_str());
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void ReportOutput::Write(std::string_view bytes) {
    // The buffer is emptied first, so a large piece sent directly still comes after the earlier
    // ones.
    if (m_buffer.size() + bytes.size() > kBlock) {
        Flush();
    }
    if (bytes.size() >= kBlock) {
        Send(bytes);  // a large piece goes out as it is, not copied
    } else {
        m_buffer.append(bytes.data(), bytes.size());
    }
}

void ReportOutput::Flush() {
    Send(m_buffer);
    m_buffer.clear();
}

void ReportOutput::Send(std::string_view bytes) {
    if (m_fd < 0) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            throw Failure(std::string("cannot write the output: ") + std::strerror(errno));
        }
        return;
    }
    // write may take fewer bytes than asked, so the loop goes on from `done`.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail(std::strerror(n < 0 ? errno : EIO));
        }
        done += static_cast<std::size_t>(n);
    }
}

void ReportOutput::Finish() {
    Flush();
    if (m_fd < 0) {
        if (std::fflush(stdout) != 0) {
            throw Failure(std::string("cannot write the output: ") + std::strerror(errno));
        }
        return;
    }
    if (m_temp.empty()) {
        return;
    }
    // The data is synced before the rename, so that the name does not come to stand for contents
    // not yet on disk.
    if (::fsync(m_fd) != 0) {
        Fail(std::strerror(errno));
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        Fail(std::strerror(errno));
    }
    m_finished = true;
    host::RemoveLeftoverTemps(m_target);
}

void ReportOutput::Fail(const std::string& why) {
    throw Failure(m_path + ": cannot write the report: " + why);
}

}  // namespace cli
