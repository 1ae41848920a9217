/*
 * Writes input commands as lines of text, with the frames that passed between them written as
 * waits. The public input methods only format their line; the private command() puts any wait
 * before it and moves the recorded position at_ up to frames_. Nothing is written once opening has
 * failed or finish() has run.
 */
#include "app/windowed/recorder.h"

#include <algorithm>
#include <cstdio>

namespace hl::app {

Recorder::Recorder(const std::string& file, int64_t frame_us, const std::string& header)
    : file_(file), frame_us_(std::max<int64_t>(1, frame_us)) {
    ok_ = out_.open(file);
    if (!ok_) return;
    const std::string& h = header;
    std::size_t pos = 0;
    while (pos < h.size()) {
        std::size_t end = h.find('\n', pos);
        if (end == std::string::npos) end = h.size();
        out_.stream() << "# " << h.substr(pos, end - pos) << '\n';
        pos = end + 1;
    }
    out_.stream().flush();
}

std::string Recorder::word(const std::string& s) {
    if (!s.empty() && s.find_first_of(" \t\"\\#") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Recorder::wait_line(int frames, int64_t frame_us) {
    // Widened before multiplying so long waits do not overflow an int. 90 frames of 16667 us are
    // 1500030 us, written as "wait 1.500030".
    const long long us = static_cast<long long>(frames) * frame_us;
    char buf[64];
    std::snprintf(buf, sizeof buf, "wait %lld.%06lld", us / 1'000'000, us % 1'000'000);
    return buf;
}

void Recorder::command(const std::string& line) {
    if (!ok_ || finished_) return;
    // With at_ starting at 1, a command after frame 0 or 1 needs no wait, and one after frame 5
    // waits 4 frames.
    if (frames_ > at_) out_.stream() << wait_line(frames_ - at_, frame_us_) << '\n';
    at_ = std::max(at_, frames_);
    out_.stream() << line << '\n';
    // Flushed per command, so a run that dies early still leaves the commands so far.
    out_.stream().flush();
}

void Recorder::key(const std::string& name, bool down) {
    command("key " + word(name) + (down ? " down" : " up"));
}

void Recorder::press(bool down, const std::string& path) {
    command(std::string(down ? "down " : "up ") + word(path));
}

void Recorder::click(const std::string& path) {
    command("click " + word(path));
}

void Recorder::call(const std::string& path, const std::string& op, const std::string& arg) {
    command("call " + word(path) + " " + word(op) + (arg.empty() ? "" : " " + word(arg)));
}

void Recorder::comment(const std::string& text) {
    if (!ok_ || finished_) return;
    out_.stream() << "# " << text << '\n';
}

bool Recorder::finish() {
    // A repeated call returns the result of the first close.
    if (!ok_ || finished_) return ok_;
    finished_ = true;
    // The replay runs one frame after its last command.
    if (frames_ - 1 > at_) out_.stream() << wait_line(frames_ - 1 - at_, frame_us_) << '\n';
    ok_ = out_.close();
    return ok_;
}

}  // namespace hl::app
