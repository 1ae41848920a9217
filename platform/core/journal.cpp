/*
 * Builds each journal line as JSON text and hands it out when finished. A Line opens its object
 * with the clock's values and the event kind, the chained calls append members to its buffer, and
 * its destructor closes the object and passes it to Journal::write(). A Line made with neither
 * output nor listener set has a null journal, which turns these steps into no-ops.
 */
#include "platform/core/journal.h"

#include <cmath>
#include <cstdio>

#include "platform/core/clock.h"

namespace hl {

void json_quote(std::string& out, std::string_view s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void json_number(std::string& out, double v) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    // Six significant digits keep lines short and stable across compilers.
    std::snprintf(buf, sizeof buf, "%.6g", v);
    out += buf;
}

Journal::Line::Line(Journal* j, std::string_view ev) : j_(j) {
    if (!j_) return;
    const Clock& c = j_->clock_;
    buf_ = "{\"f\":";
    buf_ += std::to_string(c.frame());
    buf_ += ",\"t\":";
    json_number(buf_, to_s(c.game_us()));
    if (!j_->omit_rt_) {
        buf_ += ",\"rt\":";
        json_number(buf_, to_s(c.real_us()));
    }
    buf_ += ",\"ev\":";
    json_quote(buf_, ev);
}

// Clearing the source's pointer leaves one owner of the line; otherwise both destructors would
// write.
Journal::Line::Line(Line&& o) noexcept : j_(o.j_), buf_(std::move(o.buf_)) {
    o.j_ = nullptr;
}

void Journal::Line::key(const char* k) {
    // The comma can come first because the constructor has already written members.
    buf_ += ',';
    json_quote(buf_, k);
    buf_ += ':';
}

Journal::Line& Journal::Line::str(const char* k, std::string_view v) {
    if (!j_) return *this;
    key(k);
    json_quote(buf_, v);
    return *this;
}

Journal::Line& Journal::Line::num(const char* k, double v) {
    if (!j_) return *this;
    key(k);
    json_number(buf_, v);
    return *this;
}

Journal::Line& Journal::Line::integer(const char* k, long long v) {
    if (!j_) return *this;
    key(k);
    buf_ += std::to_string(v);
    return *this;
}

Journal::Line& Journal::Line::boolean(const char* k, bool v) {
    if (!j_) return *this;
    key(k);
    buf_ += v ? "true" : "false";
    return *this;
}

Journal::Line& Journal::Line::vec3(const char* k, float x, float y, float z) {
    if (!j_) return *this;
    key(k);
    buf_ += '[';
    json_number(buf_, x);
    buf_ += ',';
    json_number(buf_, y);
    buf_ += ',';
    json_number(buf_, z);
    buf_ += ']';
    return *this;
}

Journal::Line::~Line() {
    if (!j_) return;
    buf_ += '}';
    j_->write(buf_);
}

void Journal::write(std::string& line) {
    for (const auto& l : listeners_) l(line);
    // With a size of 3, the fourth line pushes out the first. The newline is added after this, so
    // listeners and the tail get the bare object.
    if (tail_size_) {
        if (tail_.size() >= tail_size_) tail_.erase(tail_.begin());
        tail_.push_back(line);
    }
    if (out_) {
        line += '\n';
        out_->write(line.data(), static_cast<std::streamsize>(line.size()));
    }
}

}  // namespace hl
