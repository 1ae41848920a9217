// The kept document: its values and the builder that lays them out.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/scene/json.h"

namespace hl::scene {

// Turns a stream of parse events into one compact block of values, and reads values back from it.
// Each open container gathers its children in a frame; closing it moves them as one run to the end
// of the output list and adds the container itself to its parent, so inner runs land before outer
// ones. Until the final step positions are absolute; that step rewrites them relative to each
// value and copies the text in behind.
double Json::number() const {
    switch (type()) {
        case Type::Integer:
            return static_cast<double>(raw_.v.i);
        case Type::Unsigned:
            return static_cast<double>(raw_.v.u);
        default:
            return raw_.v.d;
    }
}

const Json* Json::find(std::string_view k) const {
    if (!is_object()) return end();
    return std::find_if(begin(), end(), [&](const Json& m) { return m.key() == k; });
}

const Json& JsonDoc::root() const {
    static const Json null_value;
    return block_ ? block_[0] : null_value;
}

JsonBuilder::JsonBuilder(std::size_t text_size) {
    chars_.reserve(text_size);
    out_.emplace_back();  // the root's place
}

void JsonBuilder::integer(std::int64_t i) {
    // "-0" is 0, unsigned like any integer that is not negative, whichever
    // parser read it.
    if (i >= 0)
        unsigned_integer(static_cast<std::uint64_t>(i));
    else
        add(Json::Type::Integer).v.i = i;
}

void JsonBuilder::string(std::string_view s) {
    Json::Raw& r = add(Json::Type::String);
    r.v.s.len = static_cast<std::uint32_t>(s.size());
    r.v.s.off = put(s);
}

std::uint32_t JsonBuilder::put(std::string_view s) {
    // Never past the room reserved: the keys of open objects point into it.
    if (too_large_ || chars_.size() + s.size() > chars_.capacity() || s.size() > Json::kLenMask) {
        // The flag stays set: later calls store nothing and finish() refuses the document, so the
        // 0 returned here never serves as a real offset.
        too_large_ = true;
        return 0;
    }
    auto off = static_cast<std::uint32_t>(chars_.size());
    chars_.append(s);
    return off;
}

bool JsonBuilder::key(std::string_view k) {
    Frame& f = frames_[depth_ - 1];
    pending_key_.key_off = put(k);
    pending_key_.key_len_type = static_cast<std::uint32_t>(k.size()) & Json::kLenMask;
    pending_replace_ = kNone;
    if (too_large_) return true;
    // The set outlives this call, so it must hold views of the stored copy, not of the caller's
    // buffer.
    k = text(pending_key_.key_off, pending_key_.key_len_type);
    // Most objects hold a handful of keys; big tables switch to a set.
    if (f.many.empty()) {
        for (std::size_t i = 0; i < f.kids.size(); ++i)
            if (text(f.kids[i].key_off, f.kids[i].key_len_type & Json::kLenMask) == k) {
                pending_replace_ = i;
                return false;
            }
        // With 32 members present, the next new key fills the set, which from then on decides
        // whether a key is new.
        if (f.kids.size() < 32) return true;
        for (const Json::Raw& r : f.kids)
            f.many.insert(text(r.key_off, r.key_len_type & Json::kLenMask));
    }
    if (f.many.insert(k).second) return true;
    for (std::size_t i = 0; i < f.kids.size(); ++i)
        if (text(f.kids[i].key_off, f.kids[i].key_len_type & Json::kLenMask) == k)
            pending_replace_ = i;
    return false;
}

// The reference is good only until the next value is added, so callers fill in the payload at
// once.
Json::Raw& JsonBuilder::add(Json::Type t) {
    Json::Raw r;
    r.key_len_type = static_cast<std::uint32_t>(t) << Json::kTypeShift;
    if (depth_ == 0) return root_ = r;
    Frame& f = frames_[depth_ - 1];
    if (!f.object) return f.kids.emplace_back(r);
    r.key_off = pending_key_.key_off;
    r.key_len_type |= pending_key_.key_len_type;
    if (pending_replace_ != kNone) return f.kids[pending_replace_] = r;
    return f.kids.emplace_back(r);
}

void JsonBuilder::open(bool object) {
    if (frames_.size() == depth_) frames_.emplace_back();
    Frame& f = frames_[depth_];
    f.object = object;
    f.kids.clear();
    f.many.clear();
    // Keys inside this container overwrite the pending ones, so its own key and place are kept
    // here until close() restores them.
    f.slot = pending_key_;
    f.replace = pending_replace_;
    ++depth_;
}

void JsonBuilder::close(Json::Type t) {
    Frame& f = frames_[depth_ - 1];
    auto first = static_cast<std::uint32_t>(out_.size());
    auto count = static_cast<std::uint32_t>(f.kids.size());
    // For [1,[2]] the inner array closes first: its 2 goes to index 1, behind the root's place,
    // then the outer pair to 2 and 3.
    out_.insert(out_.end(), f.kids.begin(), f.kids.end());
    pending_key_ = f.slot;
    pending_replace_ = f.replace;
    --depth_;
    Json::Raw& r = add(t);
    r.v.c.first = static_cast<std::int32_t>(first);
    r.v.c.count = count;
}

bool JsonBuilder::finish(JsonDoc& doc) {
    const std::size_t n = out_.size();
    // Text is rounded up to whole 16-byte values: 20 characters take two.
    const std::size_t total = n + (chars_.size() + sizeof(Json) - 1) / sizeof(Json);
    if (too_large_ || depth_ != 0 ||
        total * sizeof(Json) > std::numeric_limits<std::uint32_t>::max())
        return false;
    out_[0] = root_;
    doc.block_.reset(new Json[total]);
    doc.count_ = total;
    for (std::size_t i = 0; i < n; ++i) {
        Json::Raw r = out_[i];
        const auto to_chars = static_cast<std::uint32_t>((n - i) * sizeof(Json));
        r.key_off += to_chars;
        const auto type = static_cast<Json::Type>(r.key_len_type >> Json::kTypeShift);
        if (type == Json::Type::String) r.v.s.off += to_chars;
        // An index becomes a signed distance: in [1,[2]] the inner array sits at 3 and its child
        // at 1, giving -2.
        if (type == Json::Type::Array || type == Json::Type::Object)
            r.v.c.first -= static_cast<std::int32_t>(i);
        doc.block_[i].raw_ = r;
    }
    // Without text, total equals n and block_[n] would lie past the end.
    if (!chars_.empty())
        std::memcpy(static_cast<void*>(&doc.block_[n]), chars_.data(), chars_.size());
    return true;
}

}  // namespace hl::scene
