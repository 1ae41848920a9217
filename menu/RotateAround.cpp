/*
 * Keeps the object on a sphere of radius distance around target, steered by dragging or turning by
 * itself when isDrag is false. The state is two angles in degrees, x for yaw and y for pitch:
 * late_update lets one source of movement change them, then place() turns them into a rotation and
 * position. Without a target nothing is moved.
 */
#include "menu/RotateAround.h"

#include "platform/physics/rigidbody.h"

namespace hl {

namespace {
constexpr float kTouchFactor = 0.008f;
constexpr float kMouseFactor = 0.02f;
}  // namespace

void RotateAround::describe(Describe<RotateAround>& d) {
    d.field("target", &RotateAround::target)
        .field("distance", &RotateAround::distance)
        .field("xSpeed", &RotateAround::xSpeed)
        .field("ySpeed", &RotateAround::ySpeed)
        .field("yMinLimit", &RotateAround::yMinLimit)
        .field("yMaxLimit", &RotateAround::yMaxLimit)
        .field("rotationSpeed", &RotateAround::rotationSpeed)
        .field("x", &RotateAround::x)
        .field("y", &RotateAround::y)
        .field("xx", &RotateAround::xx)
        .field("yy", &RotateAround::yy)
        .field("position", &RotateAround::position)
        .field("counter", &RotateAround::counter)
        .field("mouseUpPosition", &RotateAround::mouseUpPosition)
        .field("mouseDownPosition", &RotateAround::mouseDownPosition)
        .field("xMouseMoved", &RotateAround::xMouseMoved)
        .field("yMouseMoved", &RotateAround::yMouseMoved);
    d.op("StartCounting", &RotateAround::StartCounting);
}

// Takes off or adds one turn at most before limiting. With limits -20 and 80, 370 becomes 10,
// while 800 becomes 440 and is then cut to 80.
float RotateAround::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    if (angle < min) return min;
    if (angle > max) return max;
    return angle;
}

void RotateAround::StartCounting() {
    counter += delta_time();
    // Time adds up over calls; at 60 frames a second a single call adds about 0.0167, already
    // enough to end the drag.
    if (counter > 0.01f) isDrag = false;
}

void RotateAround::first_frame() {
    if (!Instance) Instance = this;
    isDrag = false;
    Vec3 euler = object().rotation().euler_deg();
    // The names cross over: yaw is the turn about the vertical axis, euler.y. Starting from the
    // object's own rotation keeps the scene's viewing direction.
    x = euler.y;
    y = euler.x;
    // Keeps physics from turning the body against the rotation that place() sets.
    if (auto* body = object().get<RigidBody>()) body->freeze_rotation = true;
    if (target) place();
}

void RotateAround::update() {
    // A second finger ends the drag, which hands the movement to turn_by_itself.
    if (input().mobile_platform() && input().touch_count() >= 2) isDrag = false;
}

void RotateAround::late_update() {
    if (!target) return;
    bool mobile = input().mobile_platform();
    if (isDrag && mobile && input().touch_count() >= 1) follow_touch();
    if (isDrag && !mobile) follow_mouse();
    if (!isDrag) turn_by_itself();
    // Runs even when the angles did not change, so the object still follows a moving target.
    place();
}

// Screen y grows downward, so movement up is the negative of the pointer's
// y movement, for the finger and the mouse alike.
void RotateAround::follow_touch() {
    Vec3 d = input().pointer_delta();
    float dx = d.x, dy = -d.y;
    x += dx * xSpeed * kTouchFactor;
    // With ySpeed 50, a finger moving 10 down gives dy = -10 and adds 10 * 50 * 0.008 = 4 degrees
    // of pitch.
    y = ClampAngle(y - dy * ySpeed * kTouchFactor, yMinLimit, yMaxLimit);
}

void RotateAround::follow_mouse() {
    Vec3 d = input().pointer_delta();
    // Movement is converted to mouse-axis units first, so kMouseFactor cannot be compared directly
    // with kTouchFactor.
    float mouse_x = d.x * kMouseAxisPerPixel, mouse_y = -d.y * kMouseAxisPerPixel;
    x += mouse_x * xSpeed * kMouseFactor;
    y = ClampAngle(y - mouse_y * ySpeed * kMouseFactor, yMinLimit, yMaxLimit);
}

void RotateAround::turn_by_itself() {
    // The frame time makes the rate independent of frame rate: rotationSpeed 5 and xSpeed 100 give
    // 5 * 100 * 0.02 = 10 degrees a second. Changing xSpeed alters this as well as the drag.
    x += rotationSpeed * delta_time() * xSpeed * kMouseFactor;
    y = ClampAngle(y, yMinLimit, yMaxLimit);
}

void RotateAround::place() {
    rotation = Quat::euler_deg(y, x, 0);
    // Uses the rotation just computed, so the offset turns with it and the object's local +z axis
    // points at the target. With both angles 0 it sits at distance along negative z.
    position = target->position() + rotation.rotate({0, 0, -distance});
    object().set_rotation(rotation);
    // A camera moves every frame; like the follow camera it stays out of the
    // journal.
    object().set_position_quiet(position);
}

}  // namespace hl
