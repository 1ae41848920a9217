// The debug log. Lines go to the log sinks (stderr, the log file) and to the
// journal as `log` events.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hl {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    void add_sink(Sink s) { sinks_.push_back(std::move(s)); }
    void clear_sinks() { sinks_.clear(); }
    void write(LogLevel level, std::string_view line) const {
        for (const auto& s : sinks_) s(level, line);
    }

  private:
    std::vector<Sink> sinks_;
};

}  // namespace hl
