/*
 * Runs each platform module's own registration function in turn, so that one call gives scene
 * parsing the component classes of all six modules.
 */
#include "platform/classes/classes.h"

#include "platform/ads/ad_service.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/packs/packs.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui.h"

namespace hl {

void register_platform_classes() {
    register_ui_classes();
    register_audio_classes();
    register_anim_classes();
    register_physics_classes();
    register_pack_classes();
    register_ad_classes();
}

}  // namespace hl
