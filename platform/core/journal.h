// The journal: one JSON object a line of what a player could observe. Every
// line carries `f` (frame), `t` (game time), `rt` (real time) and `ev`.
// Event kinds are listed in docs/journal.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

class Clock;

/// Appends `s` to `out` as a JSON string literal.
void json_quote(std::string& out, std::string_view s);
/// Appends a float in a short, round-trippable form.
void json_number(std::string& out, double v);

class Journal {
  public:
    class Line {
      public:
        Line& str(const char* key, std::string_view v);
        Line& num(const char* key, double v);
        Line& integer(const char* key, long long v);
        Line& boolean(const char* key, bool v);
        Line& vec3(const char* key, float x, float y, float z);
        ~Line();
        Line(Line&&) noexcept;
        Line(const Line&) = delete;

      private:
        friend class Journal;
        Line(Journal* j, std::string_view ev);
        void key(const char* k);
        Journal* j_;
        std::string buf_;
    };

    explicit Journal(const Clock& clock) : clock_(clock) {}

    /// Starts a line of kind `ev`; the line is written when the returned
    /// builder goes out of scope. Cheap when nothing listens.
    Line event(std::string_view ev) { return Line(enabled() ? this : nullptr, ev); }

    bool enabled() const { return out_ != nullptr || !listeners_.empty(); }
    void set_output(std::ostream* out) { out_ = out; }
    /// Leaves `rt` out of every line, for byte-for-byte comparisons.
    void set_omit_real_time(bool omit) { omit_rt_ = omit; }
    /// Receives each finished line (without its newline).
    void add_listener(std::function<void(const std::string&)> fn) {
        listeners_.push_back(std::move(fn));
    }
    /// The last lines written, newest last (kept for the debug overlay and tests).
    const std::vector<std::string>& tail() const { return tail_; }
    void set_tail_size(std::size_t n) { tail_size_ = n; }

  private:
    void write(std::string& line);
    const Clock& clock_;
    std::ostream* out_ = nullptr;
    bool omit_rt_ = false;
    std::vector<std::function<void(const std::string&)>> listeners_;
    std::vector<std::string> tail_;
    std::size_t tail_size_ = 0;
};

}  // namespace hl
