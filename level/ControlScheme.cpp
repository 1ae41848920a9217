/*
 * Searches the object and its children for a control set and hands it the scheme number unaltered.
 */
#include "level/ControlScheme.h"

#include "platform/core/object.h"

namespace hl {

bool select_control_scheme(Object& controls, int scheme) {
    ControlSchemeSwitch* set = controls.get_in_children<ControlSchemeSwitch>(true);
    if (!set) return false;
    set->set_control_scheme(scheme);
    return true;
}

}  // namespace hl
