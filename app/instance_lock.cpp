/*
 * Takes an exclusive flock on a directory and keeps its descriptor open for as long as the lock is
 * held; closing it in the destructor gives the folder up.
 */
#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hl::app {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

InstanceLock::Result InstanceLock::take(const std::filesystem::path& folder) {
    // The result goes unchecked: if the folder is still missing, the open below fails and its
    // errno supplies the reason.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why_ = "cannot open " + folder.string() + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int r = 0;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        // Copied first, because close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            why_ = folder.string() + " is in use by another copy of the game";
            return Result::HeldElsewhere;
        }
        why_ = "cannot lock " + folder.string() + ": " + std::strerror(err);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Taken;
}

}  // namespace hl::app
