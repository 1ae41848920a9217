/*
 * Words field kinds for messages, finds a class description's entries by name and holds the
 * program's one registry.
 */
#include "platform/core/reflect.h"

namespace hl {

const char* field_kind_name(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "a boolean";
        case FieldKind::Int:
            return "an integer";
        case FieldKind::Float:
            return "a number";
        case FieldKind::String:
            return "a string";
        case FieldKind::Vec3:
            return "an array of 3 numbers";
        case FieldKind::Color:
            return "a colour (array of 3 or 4 numbers, or \"#rrggbb\")";
        case FieldKind::ObjectRef:
            return "an object path";
        case FieldKind::ComponentRef:
            return "a component path";
        case FieldKind::Asset:
            return "an asset name";
        case FieldKind::List:
            return "an array";
        case FieldKind::Calls:
            return "an array of calls";
    }
    // Reached only by a value outside the enumerators, since every kind has its case.
    return "?";
}

const FieldInfo* ClassInfo::field(const std::string& n) const {
    // The first match wins if a name was declared twice. The result points into the vector, so
    // adding a field later could leave it dangling.
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const KeyInfo* ClassInfo::key(const std::string& n) const {
    for (const auto& k : keys)
        if (k.name == n) return &k;
    return nullptr;
}

const OpInfo* ClassInfo::op(const std::string& n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

Registry& Registry::get() {
    // Constructed on the first call, so even a static initialiser in another file can register
    // classes.
    static Registry r;
    return r;
}

}  // namespace hl
