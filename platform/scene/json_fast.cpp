// The fast parse: rapidjson's SAX reader feeding the document builder.
// rapidjson 1.1.0's parse stack starts as a null pointer and adds to it
// before its first allocation, which the undefined-behaviour sanitizer stops
// at; that one check is left out of rapidjson's own code.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <charconv>

#include "platform/scene/json.h"

namespace hl::scene {

namespace {

/// Feeds rapidjson's events to the builder. Numbers come as their text and
/// are converted here exactly as the checking parser converts them; false
/// (the checking parser then reads the file) on a key given twice, on a
/// number out of a double's range either way, and on a string with an
/// escaped lone surrogate, which rapidjson lets through.
class FastSax : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FastSax> {
  public:
    using Size = rapidjson::SizeType;
    explicit FastSax(JsonBuilder& b) : b_(b) {}

    bool Null() { return b_.null(), true; }
    bool Bool(bool v) { return b_.boolean(v), true; }
    bool RawNumber(const char* s, Size n, bool) { return number({s, n}); }
    bool String(const char* s, Size n, bool) {
        return plain_text({s, n}) && (b_.string({s, n}), true);
    }
    bool Key(const char* s, Size n, bool) { return plain_text({s, n}) && b_.key({s, n}); }
    bool StartObject() { return b_.start_object(), true; }
    bool EndObject(Size) { return b_.end_object(), true; }
    bool StartArray() { return b_.start_array(), true; }
    bool EndArray(Size) { return b_.end_array(), true; }

  private:
    bool number(std::string_view t) {
        const char* end = t.data() + t.size();
        if (t.find_first_of(".eE") == std::string_view::npos) {
            // An integer that fits is one; a longer one becomes a double.
            if (t[0] == '-') {
                std::int64_t i;
                if (auto r = std::from_chars(t.data(), end, i); r.ec == std::errc())
                    return b_.integer(i), true;
            } else {
                std::uint64_t u;
                if (auto r = std::from_chars(t.data(), end, u); r.ec == std::errc())
                    return b_.unsigned_integer(u), true;
            }
        }
        double d;
        auto r = std::from_chars(t.data(), end, d);
        if (r.ec != std::errc() || r.ptr != end) return false;
        b_.floating(d);
        return true;
    }
    // The input was checked as UTF-8, so a surrogate's bytes (ED A0..BF)
    // can only come from an escape.
    static bool plain_text(std::string_view s) {
        for (std::size_t i = s.find('\xED'); i != std::string_view::npos; i = s.find('\xED', i + 1))
            if (i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xA0) return false;
        return true;
    }

    JsonBuilder& b_;
};

}  // namespace

bool fast_parse(std::string_view text, JsonDoc& doc) {
    // rapidjson reads a NUL byte as the end of the text.
    if (text.find('\0') != std::string_view::npos) return false;
    JsonBuilder b(text.size());
    FastSax sax(b);
    rapidjson::MemoryStream in(text.data(), text.size());
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseIterativeFlag;
    return !reader.Parse<kFlags>(in, sax).IsError() && b.finish(doc);
}

}  // namespace hl::scene
