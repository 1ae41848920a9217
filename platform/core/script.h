// What a game script includes: `Script` and its lifecycle calls, `Ref` and
// `List` fields with checked access, `Routine` with `wait`, `wait_real` and
// `next_frame`, `Fault`, `Describe` for a class's fields and operations, and
// the engine's services a script asks for (objects by tag or path, copies,
// scenes, the clock, the journal, the preferences). How objects and
// components tell the engine what changed stays inside the engine.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/fault.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace hl {

/// The target of a class-wide instance field (`GameManager::Instance`); when
/// it is empty, raises a Fault naming it as `name` ("GameManager.__Instance").
template <class T>
T& instance_of(const Ref<T>& r, const char* name) {
    if (!r) fault_empty(name);
    return *r;
}

}  // namespace hl
