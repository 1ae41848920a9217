// Showroom camera: keeps its object on a sphere around a target, facing it.
// Left alone it circles the target; in drag mode (the class-wide isDrag) it
// follows the first finger on a phone, or the mouse on the desktop. The pitch
// stays between two limits.
#pragma once

#include "platform/core/script.h"

namespace hl {

class RotateAround : public Script {
  public:
    static constexpr const char* kTypeName = "RotateAround";
    static void describe(Describe<RotateAround>& d);

    Ref<Object> target;
    float distance = 10;
    float xSpeed = 250;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    /// Rate of the turn made without input.
    float rotationSpeed = 0;
    /// Yaw, never wrapped.
    float x = 0;
    /// Pitch.
    float y = 0;
    float xx = 0, yy = 0;
    /// Last computed placement.
    Vec3 position;
    Quat rotation;
    /// Drag mode, shared by every instance.
    static inline bool isDrag = false;
    static inline bool isMousePressed = false;
    /// Seconds summed by StartCounting; never reset.
    float counter = 0;
    Vec3 mouseUpPosition, mouseDownPosition;
    float xMouseMoved = 0, yMouseMoved = 0;
    /// The first instance.
    static inline Ref<RotateAround> Instance;

    /// Movement of the "Mouse X"/"Mouse Y" axes per pixel of pointer movement.
    static constexpr float kMouseAxisPerPixel = 0.1f;

    /// `angle` brought once toward [-360, 360], then clamped to [min, max].
    static float ClampAngle(float angle, float min, float max);
    /// Adds the frame time to `counter`; past 0.01 s drag mode ends.
    void StartCounting();

    void first_frame() override;
    void update() override;
    void late_update() override;

  private:
    void place();
    void follow_touch();
    void follow_mouse();
    void turn_by_itself();
};

}  // namespace hl
