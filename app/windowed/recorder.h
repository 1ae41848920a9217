// --record FILE: the run's inputs as a scenario file (docs/scenario.md) that
// `haulage --headless --scenario FILE` replays to the same journal.
//
// It writes what the engine saw, between the frames it saw it:
//   - keys by the engine's key names (after the bindings): `key Up down`;
//   - presses and releases routed to UI elements, by the path of the
//     element that took them: `down PATH`, `up PATH`; a button released off
//     itself made no click and no `up` is written (a comment says so);
//   - buttons pressed with Enter or Esc: `click PATH`;
//   - calls the app itself made on the game (the settings' control scheme):
//     `call PATH Class.Operation ARG`.
// Waits count the game frames between two commands, written as seconds of
// the fixed frame time the recording ran at, to the microsecond, so a
// replay at the same --dt runs exactly as many frames. Pointer moves (drags
// of the steering wheel, the showroom, a slider), analogue gamepad axes and
// the house ad's close button are not recorded.
#pragma once

#include <cstdint>
#include <string>

#include "app/out_file.h"

namespace hl::app {

class Recorder {
  public:
    /// Opens `file` for writing; `frame_us` is the fixed frame time.
    Recorder(const std::string& file, int64_t frame_us, const std::string& header);
    bool ok() const { return ok_; }
    const std::string& file() const { return file_; }

    /// After each game frame.
    void frame_done() { ++frames_; }
    int frames() const { return frames_; }

    void key(const std::string& name, bool down);
    void press(bool down, const std::string& path);
    void click(const std::string& path);
    void call(const std::string& path, const std::string& op, const std::string& arg);
    void comment(const std::string& text);
    /// Writes the last wait, so a replay ends on the frame the run ended
    /// on, and closes the file; false when it could not be written.
    bool finish();

    /// A word as the scenario reader reads it back: quoted when it holds a
    /// space, a quote or a backslash (or is empty).
    static std::string word(const std::string& s);
    /// "wait S" for `frames` frames of `frame_us`.
    static std::string wait_line(int frames, int64_t frame_us);

  private:
    void command(const std::string& line);

    std::string file_;
    OutFile out_;  // close-on-exec, like every file the game writes
    int64_t frame_us_;
    bool ok_ = false;
    bool finished_ = false;
    int frames_ = 0;
    int at_ =
        1;  // the frame after which the next command acts (a scenario's first acts after the first)
};

}  // namespace hl::app
