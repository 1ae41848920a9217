// Inside the scene loader: the parsed document that a SceneFile keeps for
// the run. Its values sit in one block, 16 bytes each, with the children of
// an array or object side by side (so that indexing is direct), and every
// string in the same block behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace hl::scene {

/// One value of a document. Object members carry their key; keys keep the
/// file's order. Values live only inside their JsonDoc and are not copied.
class Json {
  public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

    Json(const Json&) = delete;
    Json& operator=(const Json&) = delete;

    Type type() const { return static_cast<Type>(raw_.key_len_type >> kTypeShift); }
    bool is_null() const { return type() == Type::Null; }
    bool is_boolean() const { return type() == Type::Bool; }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_object() const { return type() == Type::Object; }
    /// Integer and Unsigned: a number written without fraction or exponent
    /// that fits in 64 bits; Unsigned when it is not negative (-0 included).
    bool is_number_integer() const { return type() == Type::Integer || is_number_unsigned(); }
    bool is_number_unsigned() const { return type() == Type::Unsigned; }
    bool is_number() const { return is_number_integer() || type() == Type::Float; }

    bool boolean() const { return raw_.v.u != 0; }
    std::int64_t integer() const { return raw_.v.i; }
    std::uint64_t unsigned_integer() const { return raw_.v.u; }
    /// Any number as a double (integers converted).
    double number() const;
    std::string_view str() const { return {chars(raw_.v.s.off), raw_.v.s.len}; }

    /// Elements of an array or members of an object; 0 for other values.
    std::size_t size() const { return is_array() || is_object() ? raw_.v.c.count : 0; }
    const Json* begin() const { return this + (size() ? raw_.v.c.first : 0); }
    const Json* end() const { return begin() + size(); }
    /// The i-th element or member; i < size().
    const Json& operator[](std::size_t i) const { return begin()[i]; }
    /// The key of an object's member.
    std::string_view key() const { return {chars(raw_.key_off), raw_.key_len_type & kLenMask}; }
    /// The member named `k` of an object, or end().
    const Json* find(std::string_view k) const;
    bool contains(std::string_view k) const { return is_object() && find(k) != end(); }

  private:
    friend class JsonBuilder;
    friend class JsonDoc;
    static constexpr unsigned kTypeShift = 28;
    static constexpr std::uint32_t kLenMask = (1u << kTypeShift) - 1;

    // Offsets are relative to the value itself, so that the block needs no
    // pointers: strings in bytes, children in values.
    struct Raw {
        std::uint32_t key_off = 0;
        std::uint32_t key_len_type = 0;
        union {
            double d;
            std::int64_t i;
            std::uint64_t u;
            struct {
                std::int32_t first;
                std::uint32_t count;
            } c;
            struct {
                std::uint32_t off;
                std::uint32_t len;
            } s;
        } v{};
    };
    static_assert(sizeof(Raw) == 16);

    Json() = default;
    const char* chars(std::uint32_t off) const { return reinterpret_cast<const char*>(this) + off; }

    Raw raw_;
};

/// A whole parsed file; root() is null until a document is given.
class JsonDoc {
  public:
    const Json& root() const;
    /// Bytes of the block (values and strings).
    std::size_t bytes() const { return count_ * sizeof(Json); }

  private:
    friend class JsonBuilder;
    std::unique_ptr<Json[]> block_;
    std::size_t count_ = 0;
};

/// Builds a JsonDoc from a parser's events, in document order. A key given
/// twice in one object keeps its first place and takes the later value.
class JsonBuilder {
  public:
    /// `text_size` is the length of the text parsed: its strings, unescaped,
    /// take no more room, so the keys seen so far never move.
    explicit JsonBuilder(std::size_t text_size);
    void null() { add(Json::Type::Null).v.u = 0; }
    void boolean(bool b) { add(Json::Type::Bool).v.u = b; }
    void integer(std::int64_t i);
    void unsigned_integer(std::uint64_t u) { add(Json::Type::Unsigned).v.u = u; }
    void floating(double d) { add(Json::Type::Float).v.d = d; }
    void string(std::string_view s);
    void start_object() { open(true); }
    /// False when the object already has this key.
    bool key(std::string_view k);
    void end_object() { close(Json::Type::Object); }
    void start_array() { open(false); }
    void end_array() { close(Json::Type::Array); }
    /// Moves the document into `doc`; false when it is too large for the
    /// block's 32-bit offsets (more than a scene file may hold).
    bool finish(JsonDoc& doc);

  private:
    struct Frame {
        bool object = false;
        std::vector<Json::Raw> kids;
        std::unordered_set<std::string_view> many;  // the keys, once there are many
        // Where this container goes in its parent.
        Json::Raw slot;
        std::size_t replace = kNone;
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    Json::Raw& add(Json::Type t);
    void open(bool object);
    void close(Json::Type t);
    std::uint32_t put(std::string_view s);
    std::string_view text(std::uint32_t off, std::uint32_t len) const {
        return {chars_.data() + off, len};
    }

    // Many small blocks rather than one that grows: freeing a large block
    // would raise the allocator's threshold for giving memory back, and the
    // game's peak memory with it.
    std::deque<Json::Raw> out_;
    std::string chars_;
    std::vector<Frame> frames_;
    std::size_t depth_ = 0;
    Json::Raw pending_key_;
    std::size_t pending_replace_ = kNone;
    Json::Raw root_;
    bool too_large_ = false;
};

/// Parses `text` with the fast parser; false when it refuses the text or
/// finds a key given twice (the checking parser then says what is wrong).
bool fast_parse(std::string_view text, JsonDoc& doc);

}  // namespace hl::scene
