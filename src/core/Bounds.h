/*
 * Interval and rectangle records: a rectangle is one interval per axis, so its width and height
 * are the sizes of those intervals. The ends are kept as given, not sorted: with a signed type,
 * set(5, 2) has size -3.
 */
#pragma once

template <typename T>
class Bounds1D {
public:
    Bounds1D() = default;
    Bounds1D(T lo, T hi) : min(lo), max(hi) {}
    virtual ~Bounds1D() = default;
    void set(T lo, T hi) {
        min = lo;
        max = hi;
    }
    T size() const { return max - min; }

    T min = 0;
    T max = 0;
};

template <typename T>
class Bounds2D {
public:
    Bounds2D() = default;
    Bounds2D(T x0, T y0, T x1, T y1) { set(x0, y0, x1, y1); }
    // Any rectangle record with x0()..y1() accessors.
    template <typename R>
    explicit Bounds2D(const R& r) {
        set(r.x0(), r.y0(), r.x1(), r.y1());
    }
    virtual ~Bounds2D() = default;

    void set(T x0, T y0, T x1, T y1) {
        x.set(x0, x1);
        y.set(y0, y1);
    }
    T width() const { return x.size(); }
    T height() const { return y.size(); }

    Bounds1D<T> x;
    Bounds1D<T> y;
};
