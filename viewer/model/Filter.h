// Recursive Butterworth filters of the viewer: a cascade of first- and second-order
// sections designed by the bilinear transform with pre-warping, the fixed table of
// eleven filters offered in the Filters menu, and the running state of one pass of a
// trace's samples through the chosen filter, designed afresh for every trace drawn or
// scanned.  The choice of filter is the data view's.
#pragma once

#include <cstdint>
#include <utility>

// One entry of the Filters menu. A frequency or order of 0 means that half is absent.
struct FilterEntry {
    int32_t enabled;
    char name[32];
    float hpFreq;  // high-pass corner in hertz
    float hpOrder;
    float lpFreq;  // low-pass corner in hertz
    float lpOrder;
};

constexpr int FILTER_COUNT = 11;
extern const FilterEntry FilterTable[FILTER_COUNT];

// Section types of a coefficient block.
enum FilterSectionType : int32_t {
    FILTER_LP1 = 0,  // first-order low-pass
    FILTER_LP2 = 1,  // second-order low-pass
    FILTER_HP1 = 2,  // first-order high-pass
    FILTER_HP2 = 3,  // second-order high-pass
};

constexpr int FILTER_MAX_SECTIONS = 100;
constexpr uint32_t FILTER_MAGIC = 0x308e0bc3u;

// The prototype terms, digital coefficients and running state of a cascade.
// Section i computes y = a0 x + a1 x1 + a2 x2 + b1 y1 + b2 y2.
struct FilterBlock {
    int32_t count;
    int32_t type[FILTER_MAX_SECTIONS];
    double b[FILTER_MAX_SECTIONS];  // s coefficient of a second-order denominator
    double c[FILTER_MAX_SECTIONS];  // constant term (first order: corner in rad/s)
    double gain;
    double a0[FILTER_MAX_SECTIONS], a1[FILTER_MAX_SECTIONS], a2[FILTER_MAX_SECTIONS];
    double b1[FILTER_MAX_SECTIONS], b2[FILTER_MAX_SECTIONS];
    double x1[FILTER_MAX_SECTIONS], x2[FILTER_MAX_SECTIONS];
    double y1[FILTER_MAX_SECTIONS], y2[FILTER_MAX_SECTIONS];
};

using FilterRelease = void (*)(void*);

struct FilterHandle {
    uint32_t magic;
    FilterRelease release;
    FilterBlock* block;
};

// --- design functions ------------------------------------------------------------

// Designs a cascade: low-pass sections of order nlp at flp hertz first, then high-pass
// sections of order nhp at fhp hertz, made digital for the sample interval (seconds).
// Returns null when nhp + nlp exceeds FILTER_MAX_SECTIONS or memory runs out.
FilterHandle* filter_design(double fhp, int nhp, double flp, int nlp, double interval);

// Appends the normalised Butterworth sections of an order (corner 1 rad/s) to a block.
void filter_sections(int order, FilterBlock* block);

// Scale the sections from index `from` to the end of the block to a corner in hertz.
void filter_lowpass(double frequency, FilterBlock* block, int from);
void filter_highpass(double frequency, FilterBlock* block, int from);

// Turns every section of the block into digital coefficients for the interval.
void filter_bilinear(FilterBlock* block, double interval, bool prewarp);

// Sets every section's state to its steady state for a constant input value. Returns 0.
int filter_prime(FilterHandle* handle, float value);

// Runs count values through the cascade; with store set each output, times the gain,
// is written to outputs (which may be the inputs). Returns 0.
int filter_run(FilterHandle* handle, int count, const float* inputs, bool store, float* outputs);

// Runs n values in place through every section of the block in order, carrying the
// sections' state: the values of the one-value formula to the last bit, with as many
// sections side by side as the processor's vectors hold.
void filter_cascade(FilterBlock* block, double* values, int n);

// Sets how many sections run side by side: 2, 4 or 8, or 0 for the most the processor
// offers (the default). Every choice gives the same bits. False, the choice unchanged,
// for another number or one the processor cannot run.
bool filter_use_lanes(int lanes);

// A handle with no block, released later with `release`; null when memory runs out.
FilterHandle* filter_new(FilterRelease release);

// Frees the handle in *ref and clears *ref; ignores null and handles without the magic.
void filter_free(FilterHandle** ref);

// --- one pass of samples through a filter of the table ------------------------------

// Owns the designed cascade and its state for one pass (a trace drawn or scanned), so
// no two passes share a filter's state.
class FilterPass {
public:
    FilterPass() = default;
    ~FilterPass() { FreeFilter(); }
    FilterPass(const FilterPass&) = delete;
    FilterPass& operator=(const FilterPass&) = delete;
    FilterPass(FilterPass&& other) noexcept
        : m_filter(std::exchange(other.m_filter, nullptr))
    {
    }
    FilterPass& operator=(FilterPass&& other) noexcept
    {
        if (this != &other) {
            FreeFilter();
            m_filter = std::exchange(other.m_filter, nullptr);
        }
        return *this;
    }

    // Designs the filter for table entry `index` at the sample interval in seconds
    // (1 / samples per second). An index outside the table, or an interval that is
    // not a finite positive number, leaves no filter, so samples pass unchanged.
    // Returns 1.
    int SetupFilter(double interval, int index);

    // Primes the filter with the first value of the pass.
    void PrimeFilter(float value);

    // Runs one value through the filter in place; unchanged when there is none.
    void FilterSample(float& value);

    // Runs count values through the filter in place, in order: the same values as
    // count calls of FilterSample, without a call per value.
    void FilterSamples(float* values, int count);

    // Ends the filter; nothing happens when there is none.
    void FreeFilter();

    // The designed filter, or null.
    const FilterHandle* CurrentFilter() const { return m_filter; }

private:
    FilterHandle* m_filter = nullptr;
};
