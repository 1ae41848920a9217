// What the truck's rules require of the scene: a component on an object they
// reach, or a class-wide instance that is filled. A missing one raises a
// fault that names it, which the engine reports at the callback or routine.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace hl {

/// The component of class C on `o`; `use` says what it was wanted for.
template <class C>
C& component_of(Object& o, const char* use) {
    C* c = o.get<C>();
    if (!c) throw Fault("'" + o.path() + "' has no " + C::kTypeName + " (" + use + ")");
    return *c;
}

/// The target of a class-wide instance field, named `name` in the fault.
template <class T>
T& instance_of(const Ref<T>& r, const char* name) {
    if (!r) fault_empty(name);
    return *r;
}

}  // namespace hl
