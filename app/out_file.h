// Files the game writes as it runs (the log, the journal): opened
// close-on-exec, so a program the game starts never inherits them, and
// written through a stream that keeps the first write error with its reason.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace hl::app {

/// A buffered stream buffer over a file descriptor, which it owns.
class FdStreamBuf final : public std::streambuf {
  public:
    explicit FdStreamBuf(int fd);
    ~FdStreamBuf() override;
    FdStreamBuf(const FdStreamBuf&) = delete;
    FdStreamBuf& operator=(const FdStreamBuf&) = delete;

    /// Writes what is buffered and closes the file; returns the errno of the
    /// first failed write or of the close, or 0.
    int close();
    /// The errno of the first failed write so far, or 0.
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    bool drain();
    int fd_;
    int error_ = 0;
    std::vector<char> buf_;
};

/// An output file: `open` creates or truncates it close-on-exec; the stream
/// stays usable (writing nowhere) when it is not open.
class OutFile {
  public:
    OutFile() : stream_(nullptr) {}
    /// Opens `path` for writing from its start; false, with `why()`, when it cannot.
    bool open(const std::filesystem::path& path);
    /// Takes over an open file descriptor.
    void adopt(int fd, std::filesystem::path path);
    bool is_open() const { return buf_ != nullptr; }
    std::ostream& stream() { return stream_; }
    /// True once a write has failed; `why()` says which file and why.
    bool failed() const { return buf_ && buf_->error() != 0; }
    /// Flushes and closes; false, with `why()`, when a write or the close failed.
    bool close();
    /// Why the last open, write or close failed, naming the file.
    std::string why() const;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::unique_ptr<FdStreamBuf> buf_;
    std::ostream stream_;
    std::string why_;
};

}  // namespace hl::app
