// How the level reaches the driving kit's on-screen control set to choose its
// scheme. The kit numbers its schemes 0 touch-screen buttons, 1 tilt,
// 2 steering wheel, 3 joystick; the game uses 0 and 2.
#pragma once

namespace hl {

class Object;

inline constexpr int kSchemeButtons = 0;
inline constexpr int kSchemeSteeringWheel = 2;

/// Implemented by an on-screen control set that can switch schemes by number.
class ControlSchemeSwitch {
public:
    virtual ~ControlSchemeSwitch() = default;
    virtual void set_control_scheme(int scheme) = 0;
};

/// Asks the control set on `controls` (the driving screen's control canvas)
/// or below it to use `scheme`. Returns false when no control set is there.
bool select_control_scheme(Object& controls, int scheme);

}  // namespace hl
