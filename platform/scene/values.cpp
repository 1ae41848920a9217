// Plain values of a scene file (flags, numbers, vectors, colours) and the
// "assets" section that names sounds, sprites, fonts, materials and meshes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/files.h"
#include "platform/scene/scene_impl.h"

namespace hl::scene {

namespace {
// Records one problem at `where` and returns false in every case, so a reader can report and fail
// in a single return statement.
bool expected(const Json& v, const Ptr& where, Problems& problems, const char* what) {
    problems.add(where, std::string("expected ") + what + ", got " + describe_value(v));
    return false;
}

// Used for the lists of choices in messages: "box" and "ramp" give "box, ramp", and an empty list
// gives an empty string.
std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}
}  // namespace

// Like the other read_ functions for plain values below, this writes `out` only on success. A
// caller can therefore put a default there first and still have it after a failure.
bool read_bool(const Json& v, const Ptr& where, Problems& problems, bool& out) {
    if (!v.is_boolean()) return expected(v, where, problems, "true or false");
    out = v.boolean();
    return true;
}

// Accepts only values that fit an int and reports the rest instead of cutting them down.
bool read_int(const Json& v, const Ptr& where, Problems& problems, int& out) {
    if (!v.is_number_integer()) return expected(v, where, problems, "an integer");
    // Unsigned values are compared in their own type, before any narrowing. 4294967297, for
    // instance, is above the int maximum and is refused here, where a bare cast would turn it into
    // 1.
    if (v.is_number_unsigned()) {
        auto u = v.unsigned_integer();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return expected(v, where, problems, "an integer that fits in 32 bits");
        out = static_cast<int>(u);
        return true;
    }
    auto i = v.integer();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        return expected(v, where, problems, "an integer that fits in 32 bits");
    out = static_cast<int>(i);
    return true;
}

// Integers and fractions both pass; the value is read as a double and then rounded to the nearest
// float precision.
bool read_float(const Json& v, const Ptr& where, Problems& problems, float& out) {
    if (!v.is_number()) return expected(v, where, problems, "a number");
    double d = v.number();
    // The range is tested on the double because converting one that a float cannot hold is
    // undefined. 1e39 is finite as a double but is refused here.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return expected(v, where, problems, "a number within the range of a float");
    out = static_cast<float>(d);
    return true;
}

bool read_string(const Json& v, const Ptr& where, Problems& problems, std::string& out) {
    if (!v.is_string()) return expected(v, where, problems, "a string");
    out = v.str();
    return true;
}

// Reads an array of exactly 3 numbers, or of 2 as well when `allow_two` is set. The parts are
// gathered in a local array first, so a failure halfway leaves `out` as it was.
bool read_vec3(const Json& v, const Ptr& where, Problems& problems, Vec3& out, bool allow_two) {
    const char* what = allow_two ? "an array of 2 or 3 numbers" : "an array of 3 numbers";
    if (!v.is_array() || v.size() > 3 || v.size() < (allow_two ? 2u : 3u))
        return expected(v, where, problems, what);
    // With two numbers the third part stays 0: [4, 5] becomes (4, 5, 0).
    float c[3] = {0, 0, 0};
    bool ok = true;
    // read_float stands left of the && so that it runs even after a failure. [1, "x", "y"] thus
    // yields two problems, at indexes 1 and 2, in one pass.
    for (std::size_t i = 0; i < v.size(); ++i)
        ok = read_float(v[i], Ptr(where, i), problems, c[i]) && ok;
    if (ok) out = {c[0], c[1], c[2]};
    return ok;
}

namespace {
// Gives 0 to 15 for a hex digit of either case and -1 for other characters, which read_color tests
// for.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Takes either a hex string or an array of 3 or 4 parts. Both forms start from parts of 1, so a
// colour without a fourth part gets an alpha of 1.
bool read_color(const Json& v, const Ptr& where, Problems& problems, Color& out) {
    const char* what = "a colour: [r, g, b], [r, g, b, a] with parts from 0 to 1, or \"#rrggbb\"";
    if (v.is_string()) {
        std::string_view s = v.str();
        // Length 7 is three pairs of digits after the '#', and 9 adds a pair for alpha. These
        // lengths also guarantee that s[i + 1] below exists for each i.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return expected(v, where, problems, what);
        float parts[4] = {1, 1, 1, 1};
        for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
            int hi = hex(s[i]), lo = hex(s[i + 1]);
            if (hi < 0 || lo < 0) return expected(v, where, problems, what);
            // A pair covers 0 to 255 and is scaled to 0 to 1: "#ff8000" gives 1, about 0.502 (128
            // / 255) and 0.
            parts[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {parts[0], parts[1], parts[2], parts[3]};
        return true;
    }
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return expected(v, where, problems, what);
    float parts[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Unlike read_vec3, this stops at the first bad part, so a colour array adds at most one
        // problem.
        if (!read_float(v[i], Ptr(where, i), problems, parts[i])) return false;
        if (parts[i] < 0 || parts[i] > 1)
            return expected(v[i], Ptr(where, i), problems, "a colour part from 0 to 1");
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

// Reports each key of `obj` that is not in `allowed`, with a suggestion and the full list. It
// returns nothing, so an unknown key alone does not make a reader fail: the asset is still stored,
// while the problem remains on record.
void check_keys(const Json& obj, const Ptr& where, Problems& problems,
                const std::vector<std::string>& allowed, const char* what) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it->key()) != allowed.end()) continue;
        problems.add(Ptr(where, it->key()), "unknown key \"" + std::string(it->key()) + "\" in " +
                                                what + suggest(it->key(), allowed) +
                                                "; the keys are " + join(allowed));
    }
}

// ------------------------------------------------------------------ assets

namespace {

// These shapes can be used as meshes without being declared, since read_assets enters each under
// its own name. A mesh in the file may not take one of these names.
const std::vector<std::string> kBuiltinMeshes = {"box",   "cylinder", "sphere", "capsule",
                                                 "plane", "ramp",     "cone"};
// The values "primitive" may have. Terrain and road are here but not among the built-in meshes,
// because read_mesh demands data for them: rows, cols and heights, or points and a width.
const std::vector<std::string> kPrimitives = {"box",  "cylinder", "sphere",  "capsule", "plane",
                                              "ramp", "cone",     "terrain", "road"};

/// Calls `read` for each entry of a table of assets; an entry given as a
/// plain string is the file.
template <class T, class F>
void read_table(const Json& section, const Ptr& where, Problems& problems,
                std::map<std::string, T>& out, F&& read) {
    // A section of the wrong type adds one problem and leaves `out` unchanged.
    if (!section.is_object()) {
        expected(section, where, problems, "an object of assets by name");
        return;
    }
    for (auto it = section.begin(); it != section.end(); ++it) {
        Ptr at(where, it->key());
        if (it->key().empty()) {
            problems.add(at, "an asset needs a name");
            continue;
        }
        T asset;
        // Only an asset whose reader succeeded is stored. Each entry starts from a fresh T, so
        // keys it omits keep the defaults of the type and nothing carries over from the entry
        // before.
        if (read(*it, at, asset)) out[std::string(it->key())] = std::move(asset);
    }
}

/// An asset's file is opened under the content folder, so its path must stay
/// there. The asset is still declared, so that what uses it is not reported too.
bool inside_content(const std::string& file, const Ptr& at, Problems& problems) {
    const std::string why = outside_path_reason(file);
    if (!why.empty())
        problems.add(at, "expected a file path relative to the content folder, got " +
                             describe_string(file) + ": " + why);
    return true;
}

// Shared start of the sound, sprite and font readers. `rest` is set to the object when there may
// be more keys to read, and to null for a plain string or a value of the wrong type; the return
// value tells those two apart. An object without "file" is accepted and leaves `file` as it was.
bool read_file_only(const Json& v, const Ptr& at, Problems& problems, std::string& file,
                    const Json*& rest) {
    rest = nullptr;
    if (v.is_string()) {
        file = v.str();
        return inside_content(file, at, problems);
    }
    if (!v.is_object()) return expected(v, at, problems, "a file name or an object");
    // Set before "file" is read, so the caller still checks the other keys when the file itself is
    // bad.
    rest = &v;
    if (auto f = v.find("file"); f != v.end()) {
        const Ptr fp(at, "file");
        return read_string(*f, fp, problems, file) && inside_content(file, fp, problems);
    }
    return true;
}

// A null `obj` means there are no further keys, and `ok` already holds the outcome. Otherwise each
// later key is read even after a failure, so that all its problems show at once.
bool read_sound(const Json& v, const Ptr& at, Problems& problems, SoundAsset& a) {
    const Json* obj;
    bool ok = read_file_only(v, at, problems, a.file, obj);
    if (!obj) return ok;
    check_keys(*obj, at, problems, {"file", "volume"}, "a sound");
    if (auto f = obj->find("volume"); f != obj->end())
        ok = read_float(*f, Ptr(at, "volume"), problems, a.volume) && ok;
    return ok;
}

// Follows the pattern of read_sound, with an optional colour and border.
bool read_sprite(const Json& v, const Ptr& at, Problems& problems, SpriteAsset& a) {
    const Json* obj;
    bool ok = read_file_only(v, at, problems, a.file, obj);
    if (!obj) return ok;
    check_keys(*obj, at, problems, {"file", "color", "border"}, "a sprite");
    if (auto f = obj->find("color"); f != obj->end())
        ok = read_color(*f, Ptr(at, "color"), problems, a.color) && ok;
    if (auto f = obj->find("border"); f != obj->end()) {
        Ptr bp(at, "border");
        // The length must be exactly 4 before the loop runs, as it indexes both the JSON array and
        // a.border up to 3.
        if (!f->is_array() || f->size() != 4) {
            ok = expected(*f, bp, problems, "an array of 4 numbers (left, top, right, bottom)");
        } else {
            for (std::size_t i = 0; i < 4; ++i)
                ok = read_float((*f)[i], Ptr(bp, i), problems, a.border[i]) && ok;
        }
    }
    return ok;
}

bool read_font(const Json& v, const Ptr& at, Problems& problems, FontAsset& a) {
    const Json* obj;
    bool ok = read_file_only(v, at, problems, a.file, obj);
    // "file" is the only key a font object may have, so there is nothing more to read.
    if (obj) check_keys(*obj, at, problems, {"file"}, "a font");
    return ok;
}

// Has no plain string form, and all its keys are optional. The texture is only read as a name
// here; read_assets looks it up among the sprites once the tables are filled.
bool read_material(const Json& v, const Ptr& at, Problems& problems, MaterialAsset& a) {
    if (!v.is_object()) return expected(v, at, problems, "an object");
    check_keys(v, at, problems, {"color", "emissive", "metallic", "roughness", "texture", "unlit"},
               "a material");
    bool ok = true;
    if (auto f = v.find("color"); f != v.end())
        ok = read_color(*f, Ptr(at, "color"), problems, a.color) && ok;
    if (auto f = v.find("emissive"); f != v.end())
        ok = read_color(*f, Ptr(at, "emissive"), problems, a.emissive) && ok;
    if (auto f = v.find("metallic"); f != v.end())
        ok = read_float(*f, Ptr(at, "metallic"), problems, a.metallic) && ok;
    if (auto f = v.find("roughness"); f != v.end())
        ok = read_float(*f, Ptr(at, "roughness"), problems, a.roughness) && ok;
    if (auto f = v.find("texture"); f != v.end())
        ok = read_string(*f, Ptr(at, "texture"), problems, a.texture) && ok;
    if (auto f = v.find("unlit"); f != v.end())
        ok = read_bool(*f, Ptr(at, "unlit"), problems, a.unlit) && ok;
    return ok;
}

// The readers of a mesh's optional keys, each filling one field.
using MeshReader = bool (*)(const Json& v, const Ptr& at, Problems& problems, MeshAsset& a);

// The field is a template argument, not a captured value, so each instantiation is an ordinary
// function that fits MeshReader and can sit in kMeshKeys. mesh_float and mesh_vec3 work the same
// way.
template <auto field>
bool mesh_int(const Json& v, const Ptr& at, Problems& problems, MeshAsset& a) {
    return read_int(v, at, problems, a.*field);
}
template <auto field>
bool mesh_float(const Json& v, const Ptr& at, Problems& problems, MeshAsset& a) {
    return read_float(v, at, problems, a.*field);
}
template <auto field>
bool mesh_vec3(const Json& v, const Ptr& at, Problems& problems, MeshAsset& a) {
    return read_vec3(v, at, problems, a.*field);
}

bool mesh_heights(const Json& v, const Ptr& at, Problems& problems, MeshAsset& a) {
    if (!v.is_array()) return expected(v, at, problems, "an array of numbers");
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        float h = 0;
        ok = read_float(v[i], Ptr(at, i), problems, h) && ok;
        // A bad element takes its place as 0, because read_float leaves `h` alone on failure. The
        // false result then stops read_mesh before it compares the count.
        a.heights.push_back(h);
    }
    return ok;
}

// Reads on past a bad point, so each one is reported with its own index.
bool mesh_points(const Json& v, const Ptr& at, Problems& problems, MeshAsset& a) {
    if (!v.is_array()) return expected(v, at, problems, "an array of points [x, y, z]");
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        Vec3 p;
        ok = read_vec3(v[i], Ptr(at, i), problems, p) && ok;
        a.points.push_back(p);
    }
    return ok;
}

/// A mesh's optional keys beside "primitive", in the order they are read.
struct MeshKey {
    const char* key;
    MeshReader read;
};
// One table drives both the reading in read_mesh and the list of allowed keys, so a key added here
// is accepted and read without another change.
const MeshKey kMeshKeys[] = {
    {"size", mesh_vec3<&MeshAsset::size>},
    {"segments", mesh_int<&MeshAsset::segments>},
    {"rows", mesh_int<&MeshAsset::rows>},
    {"cols", mesh_int<&MeshAsset::cols>},
    {"heights", mesh_heights},
    {"points", mesh_points},
    {"width", mesh_float<&MeshAsset::width>},
};

// Built from kMeshKeys at start-up and therefore kept below it. "primitive" is added by hand since
// read_mesh handles it apart from the table.
const std::vector<std::string> kMeshKeyNames = [] {
    std::vector<std::string> names = {"primitive"};
    for (const MeshKey& k : kMeshKeys) names.emplace_back(k.key);
    return names;
}();

// Works in two stages: first each key is read by itself, then the values are checked against what
// the primitive needs. The second stage runs only if the first found nothing wrong.
bool read_mesh(const Json& v, const Ptr& at, Problems& problems, MeshAsset& a) {
    if (!v.is_object()) return expected(v, at, problems, "an object with a \"primitive\"");
    check_keys(v, at, problems, kMeshKeyNames, "a mesh");
    auto prim = v.find("primitive");
    if (prim == v.end()) {
        problems.add(at, "a mesh needs a \"primitive\": one of " + join(kPrimitives));
        return false;
    }
    bool ok = read_string(*prim, Ptr(at, "primitive"), problems, a.primitive);
    // An unknown primitive does not return at once; the remaining keys are still read so that
    // their problems are reported as well.
    if (ok && std::find(kPrimitives.begin(), kPrimitives.end(), a.primitive) == kPrimitives.end()) {
        problems.add(Ptr(at, "primitive"), "expected one of " + join(kPrimitives) + ", got " +
                                               describe_value(*prim) +
                                               suggest(a.primitive, kPrimitives));
        ok = false;
    }
    for (const MeshKey& k : kMeshKeys)
        if (auto f = v.find(k.key); f != v.end())
            ok = k.read(*f, Ptr(at, k.key), problems, a) && ok;
    if (!ok) return false;
    if (a.primitive == "terrain") {
        // This comes before the count check, so neither number is negative when cast to
        // std::size_t below.
        if (a.rows < 2 || a.cols < 2) {
            problems.add(at, "a terrain needs \"rows\" and \"cols\" of at least 2");
            return false;
        }
        // Heights are one number per grid point: 3 rows and 4 cols need 12. Both factors are
        // widened before the multiplication, as 65536 x 65536 would overflow an int.
        if (a.heights.size() !=
            static_cast<std::size_t>(a.rows) * static_cast<std::size_t>(a.cols)) {
            problems.add(Ptr(at, "heights"),
                         "expected rows x cols = " +
                             std::to_string(static_cast<long long>(a.rows) * a.cols) +
                             " heights, got " + std::to_string(a.heights.size()));
            return false;
        }
    }
    if (a.primitive == "road") {
        if (a.points.size() < 2) {
            problems.add(Ptr(at, "points"), "a road needs at least 2 points");
            return false;
        }
        if (!(a.width > 0)) {
            problems.add(Ptr(at, "width"), "a road needs a \"width\" above 0");
            return false;
        }
    }
    // Applies to each primitive, terrain and road included. A mesh without "segments" is tested
    // with the default of the field.
    if (a.segments < 3 || a.segments > 256) {
        problems.add(Ptr(at, "segments"),
                     "expected segments from 3 to 256, got " + std::to_string(a.segments));
        return false;
    }
    return true;
}

}  // namespace

// Fills the tables from the optional "assets" section. The built-in meshes are entered first, so
// they exist even when the section is absent or malformed.
void read_assets(const Json& doc, SceneAssets& assets, Problems& problems) {
    for (const auto& m : kBuiltinMeshes) assets.meshes[m].primitive = m;
    assets.materials[""] = MaterialAsset{};
    auto section = doc.find("assets");
    if (section == doc.end()) return;
    static const std::string base = "/assets";
    Ptr at(base);
    if (!section->is_object()) {
        expected(*section, at, problems,
                 "an object with sounds, sprites, fonts, materials and meshes");
        return;
    }
    check_keys(*section, at, problems, {"sounds", "sprites", "fonts", "materials", "meshes"},
               "the assets");
    // read_table calls a reader with value, position and asset, while the readers also take
    // `problems` as third argument; this adapter supplies it. The generic `a` lets one lambda
    // serve all the asset types.
    auto bind = [&](auto fn) {
        return
            [&problems, fn](const Json& v, const Ptr& p, auto& a) { return fn(v, p, problems, a); };
    };
    if (auto s = section->find("sounds"); s != section->end())
        read_table(*s, Ptr(at, "sounds"), problems, assets.sounds, bind(read_sound));
    if (auto s = section->find("sprites"); s != section->end())
        read_table(*s, Ptr(at, "sprites"), problems, assets.sprites, bind(read_sprite));
    if (auto s = section->find("fonts"); s != section->end())
        read_table(*s, Ptr(at, "fonts"), problems, assets.fonts, bind(read_font));
    if (auto s = section->find("materials"); s != section->end()) {
        Ptr mp(at, "materials");
        read_table(*s, mp, problems, assets.materials, bind(read_material));
        // Needs the sprites table to be complete, so it must run after the sprites are read. A
        // sprite that failed to read is not in the table and counts as missing here. A material
        // without a texture is skipped.
        for (const auto& [name, m] : assets.materials)
            if (!m.texture.empty() && !assets.sprites.count(m.texture))
                problems.add(Ptr(Ptr(mp, name), "texture"),
                             "no sprite named \"" + m.texture + "\" in /assets/sprites");
    }
    if (auto s = section->find("meshes"); s != section->end()) {
        Ptr mp(at, "meshes");
        // The type is tested here without a message, since read_table reports a section that is
        // not an object.
        if (s->is_object())
            for (auto it = s->begin(); it != s->end(); ++it)
                if (std::find(kBuiltinMeshes.begin(), kBuiltinMeshes.end(), it->key()) !=
                    kBuiltinMeshes.end())
                    problems.add(Ptr(mp, it->key()),
                                 "\"" + std::string(it->key()) +
                                     "\" is the name of a built-in primitive; give this mesh a "
                                     "name of its own");
        // Entries with a built-in name are read too, so mistakes inside them are reported along
        // with the clash.
        read_table(*s, mp, problems, assets.meshes, bind(read_mesh));
    }
}

}  // namespace hl::scene
