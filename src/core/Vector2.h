/*
 * A pair of floats with arithmetic in place: adding, scaling and negating change the vector itself
 * and return nothing, so a caller that needs the old value copies it first.
 */
#pragma once

#include <cmath>

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    void set(float nx, float ny) {
        x = nx;
        y = ny;
    }
    void setZero() {
        x = 0.0f;
        y = 0.0f;
    }
    void set(const Vector2& o) {
        x = o.x;
        y = o.y;
    }
    void negate() {
        x = -x;
        y = -y;
    }
    void add(const Vector2& o) {
        x += o.x;
        y += o.y;
    }
    void add(float dx, float dy) {
        x += dx;
        y += dy;
    }
    void sub(const Vector2& o) {
        x -= o.x;
        y -= o.y;
    }
    void sub(float dx, float dy) {
        x -= dx;
        y -= dy;
    }
    void mul(float s) {
        x *= s;
        y *= s;
    }
    float length() const { return std::sqrt(x * x + y * y); }
    // Scales to unit length when the length is positive; returns the length.
    float normalise() {
        const float len = length();
        // A zero vector is left as it is, since 0 / 0 would make both parts NaN. (3, 4) becomes
        // (0.6, 0.8) and returns 5.
        if (len > 0.0f) {
            x /= len;
            y /= len;
        }
        return len;
    }
};
