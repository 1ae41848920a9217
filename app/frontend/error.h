// The one exception type of the front end: raised when a window, a GL context,
// a shader, a font or the sound device cannot be set up, with a message that
// says what failed and, where we know, what to install or change.
#pragma once

#include <stdexcept>
#include <string>

namespace hl::frontend {

class FrontendError : public std::runtime_error {
  public:
    explicit FrontendError(const std::string& what) : std::runtime_error(what) {}
};

/// No display to open a window on: no X server or Wayland compositor could
/// be reached. What it says is the one line the player needs.
class NoDisplayError : public FrontendError {
  public:
    using FrontendError::FrontendError;
};

}  // namespace hl::frontend
