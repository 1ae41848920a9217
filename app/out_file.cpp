/*
 * Gathers stream output in a 64 KiB buffer and writes it to a file descriptor. Text put into the
 * stream reaches the file when the buffer fills, on a flush or on close. The first write error
 * stays in the buffer object, so callers can write freely and ask about failure afterwards.
 */
#include "app/out_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace hl::app {

namespace {
constexpr std::size_t kBufferBytes = 1 << 16;
}

FdStreamBuf::FdStreamBuf(int fd) : fd_(fd), buf_(kBufferBytes) {
    setp(buf_.data(), buf_.data() + buf_.size());
}

FdStreamBuf::~FdStreamBuf() {
    close();
}

bool FdStreamBuf::drain() {
    const char* p = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    // After a failure the rest is dropped: the error is what the caller needs.
    while (left > 0 && error_ == 0) {
        // write() may take less than asked: with 100 bytes left and n = 60, p advances by 60 and
        // the next pass writes the remaining 40.
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno != EINTR) error_ = errno;
            continue;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    setp(buf_.data(), buf_.data() + buf_.size());
    return error_ == 0;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    // With eof as `c` there is no character to store, and not_eof keeps the return value from
    // reading as failure.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        if (pptr() == epptr() && !drain()) break;
        // With room for 10 and 25 to store, this copies 10, drains, then copies 15.
        const std::streamsize room = std::min<std::streamsize>(epptr() - pptr(), n - done);
        std::memcpy(pptr(), s + done, static_cast<std::size_t>(room));
        pbump(static_cast<int>(room));
        done += room;
    }
    return done;
}

int FdStreamBuf::sync() {
    return drain() ? 0 : -1;
}

int FdStreamBuf::close() {
    // A repeated close, such as the destructor's after an explicit one, only returns the stored
    // error.
    if (fd_ < 0) return error_;
    drain();
    if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    fd_ = -1;
    return error_;
}

bool OutFile::open(const std::filesystem::path& path) {
    path_ = path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why_ = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    adopt(fd, path);
    return true;
}

void OutFile::adopt(int fd, std::filesystem::path path) {
    path_ = std::move(path);
    buf_ = std::make_unique<FdStreamBuf>(fd);
    stream_.rdbuf(buf_.get());
    stream_.clear();
}

std::string OutFile::why() const {
    if (failed()) return "cannot write " + path_.string() + ": " + std::strerror(buf_->error());
    return why_;
}

bool OutFile::close() {
    if (!buf_) return true;
    stream_.flush();
    // The error is copied out and the stream detached before the buffer that holds both is
    // destroyed.
    const int err = buf_->close();
    stream_.rdbuf(nullptr);
    buf_.reset();
    if (err != 0) why_ = "cannot write " + path_.string() + ": " + std::strerror(err);
    return err == 0;
}

}  // namespace hl::app
