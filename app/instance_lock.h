// One copy of the game at a time on a data folder: the copy that holds the
// lock owns the store in it. The lock is flock(2) on the folder itself, so
// it goes with the process however it ends and leaves no file behind.
#pragma once

#include <filesystem>
#include <string>

namespace hl::app {

class InstanceLock {
  public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Taken, HeldElsewhere, Failed };
    /// Creates `folder` when missing and locks it without waiting.
    /// HeldElsewhere: another process (or another lock in this one) has it.
    /// Failed: the folder cannot be made or locked; `why()` says why.
    Result take(const std::filesystem::path& folder);
    bool held() const { return fd_ >= 0; }
    const std::string& why() const { return why_; }

  private:
    int fd_ = -1;
    std::string why_;
};

}  // namespace hl::app
