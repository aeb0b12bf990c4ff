/*
 * Range arithmetic is done in 64-bit integers or doubles and reaches int only through ClampToInt
 * or NormalizeRange, so no intermediate step overflows. Expand and contract split a range into
 * centre and half-height, scale the half, and rebuild the range around the same centre.
 */
#include "viewer/model/DataViewAmplitude.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// Half-height and centre as the vertical commands compute them: integer division
// truncating toward zero, held in 64 bits so extreme ranges do not overflow.
struct CentreHalf {
    std::int64_t c;
    std::int64_t h;
};

CentreHalf Split(AmpRange r)
{
    // −3000..3000 gives c 0 and h 3000; −5..4 gives c 0 (−1/2 truncates to 0) and h 4.
    return {(std::int64_t(r.min) + r.max) / 2, (std::int64_t(r.max) - r.min) / 2};
}

AmpRange AroundCentre(std::int64_t c, double h)
{
    const std::int64_t hi = ClampToInt(h);
    return NormalizeRange(c - hi, c + hi);
}

} // namespace

int ClampToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(kIntMax))
        return static_cast<int>(kIntMax);
    if (v <= static_cast<double>(kIntMin))
        return static_cast<int>(kIntMin);
    return static_cast<int>(v);
}

AmpRange NormalizeRange(std::int64_t min, std::int64_t max)
{
    if (max < min)
        std::swap(min, max);
    if (max == min) {
        --min;
        ++max;
    }
    // Keep both ends inside int while keeping the span (at least 2 when it collapsed).
    if (max > kIntMax) {
        min -= max - kIntMax;
        max = kIntMax;
    }
    if (min < kIntMin) {
        max += kIntMin - min;
        min = kIntMin;
    }
    // This is reached only when the span is wider than int itself, as for SymmetricRange of 2^31;
    // the ends then become INT_MIN..INT_MAX.
    if (max > kIntMax)
        max = kIntMax;
    return {static_cast<int>(min), static_cast<int>(max)};
}

AmpRange SymmetricRange(std::int64_t m)
{
    return NormalizeRange(-m, m);
}

AmpRange GainRange(AmpRange saved, double gain)
{
    const double a = saved.min;
    const double b = saved.max;
    // Saved −3000..3000 at gain 2 gives c = trunc(0.5) = 0, half 3000 and new half 1500, so the
    // range is −1500..1500.
    const std::int64_t c = ClampToInt((a + b + 1) * 0.5);
    const double half = std::trunc((b - a + 1) * 0.5);
    return AroundCentre(c, std::trunc(half / gain));
}

AmpRange ExpandRange(AmpRange r)
{
    const CentreHalf s = Split(r);
    // −3000..3000 gives trunc(2500.5) = 2500, so the range becomes −2500..2500.
    double h = std::trunc(s.h * 0.8333333333333334 + 0.5);
    if (h < 2)
        h = 2;
    return AroundCentre(s.c, h);
}

AmpRange ContractRange(AmpRange r)
{
    const CentreHalf s = Split(r);
    // −3000..3000 gives trunc(3600.5) = 3600, so the range becomes −3600..3600.
    return AroundCentre(s.c, std::trunc(s.h * 1.2 + 0.5));
}

AmpRange ShiftRange(AmpRange r, int direction)
{
    // A tenth of 6000 is 600, so −3000..3000 shifted up becomes −2400..3600.
    const std::int64_t d = ClampToInt(std::trunc((double(r.max) - r.min) * 0.1 + 0.5));
    const std::int64_t step = direction < 0 ? -d : d;
    return NormalizeRange(r.min + step, r.max + step);
}

std::int64_t AmpExtremes::Magnitude() const
{
    const std::int64_t a = std::llabs(std::int64_t(min));
    const std::int64_t b = std::llabs(std::int64_t(max));
    return a > b ? a : b;
}
