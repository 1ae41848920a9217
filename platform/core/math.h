// Small vector and rotation types shared by every layer. Plain value types with
// the handful of operations the game needs; heavier math lives in the libraries
// of the layers that need it (Bullet, glm in the renderer).
#pragma once

#include <cmath>

namespace hl {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};

inline constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
inline constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline constexpr Vec3 scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float length(Vec3 v) {
    return std::sqrt(dot(v, v));
}
inline float distance(Vec3 a, Vec3 b) {
    return length(a - b);
}
inline Vec3 normalize(Vec3 v) {
    float l = length(v);
    return l > 1e-12f ? v / l : Vec3{};
}
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

/// Moves `from` straight toward `to` by at most `max_step`, landing exactly on
/// `to` when it is at most that far away.
inline Vec3 move_towards(Vec3 from, Vec3 to, float max_step) {
    Vec3 d = to - from;
    float dist = length(d);
    if (dist <= max_step || dist == 0.0f) return to;
    return from + d / dist * max_step;
}

/// Unit quaternion; (x, y, z, w) with w the scalar part.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat identity() { return {}; }

    static Quat axis_angle(Vec3 axis, float radians) {
        Vec3 a = normalize(axis);
        float s = std::sin(radians * 0.5f);
        return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
    }

    /// Rotation from Euler angles in degrees, applied Z, then X, then Y
    /// (roll, pitch, yaw), the usual order for a Y-up world.
    static Quat euler_deg(float pitch_x, float yaw_y, float roll_z) {
        return axis_angle({0, 1, 0}, yaw_y * kDeg2Rad) * axis_angle({1, 0, 0}, pitch_x * kDeg2Rad) *
               axis_angle({0, 0, 1}, roll_z * kDeg2Rad);
    }

    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }

    constexpr Quat conjugate() const { return {-x, -y, -z, w}; }

    constexpr Vec3 rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }

    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }

    /// Euler angles in degrees (pitch about X, yaw about Y, roll about Z), each
    /// in [0, 360), the inverse of euler_deg.
    Vec3 euler_deg() const {
        // Decompose for the Y * X * Z order.
        float sinp = 2.0f * (w * x - y * z);
        float pitch;
        if (std::fabs(sinp) >= 1.0f)
            pitch = std::copysign(kPi / 2, sinp);
        else
            pitch = std::asin(sinp);
        float yaw = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
        float roll = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
        auto wrap = [](float deg) {
            float r = std::fmod(deg, 360.0f);
            return r < 0 ? r + 360.0f : r;
        };
        return {wrap(pitch * kRad2Deg), wrap(yaw * kRad2Deg), wrap(roll * kRad2Deg)};
    }

    /// Rotation that turns +Z toward `forward` with +Y kept as close to `up` as possible.
    static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up()) {
        Vec3 f = normalize(forward);
        if (length(f) == 0.0f) return {};
        Vec3 r = normalize(cross(up, f));
        if (length(r) == 0.0f) r = {1, 0, 0};
        Vec3 u = cross(f, r);
        // Rotation matrix columns r, u, f -> quaternion.
        float m00 = r.x, m01 = u.x, m02 = f.x;
        float m10 = r.y, m11 = u.y, m12 = f.y;
        float m20 = r.z, m21 = u.z, m22 = f.z;
        float tr = m00 + m11 + m22;
        Quat q;
        if (tr > 0) {
            float s = std::sqrt(tr + 1.0f) * 2;
            q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
        } else if (m00 > m11 && m00 > m22) {
            float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
            q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
        } else if (m11 > m22) {
            float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
            q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
        } else {
            float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
            q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
        }
        return q.normalized();
    }
};

/// Angle in degrees between two rotations (0 to 180).
inline float angle_deg(Quat a, Quat b) {
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    if (d > 1.0f) d = 1.0f;
    return 2.0f * std::acos(d) * kRad2Deg;
}

/// Angle in degrees between two directions (0 to 180).
inline float angle_deg(Vec3 a, Vec3 b) {
    float den = length(a) * length(b);
    if (den < 1e-15f) return 0.0f;
    float c = dot(a, b) / den;
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return std::acos(c) * kRad2Deg;
}

inline Quat slerp(Quat a, Quat b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace hl
