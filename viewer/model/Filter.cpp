/*
 * Builds recursive filters as a cascade of first- and second-order sections. filter_sections lays
 * down prototype factors with a corner of 1. filter_lowpass or filter_highpass moves them to a
 * corner frequency, and filter_bilinear turns each into difference-equation coefficients.
 * filter_design runs these steps in that order on a zeroed block owned by a handle, and FilterPass
 * wraps one handle designed from a table entry.
 */
#include "viewer/model/Filter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The design keeps these truncated constants: every filter of the menu is designed
// with them, and printouts of filtered traces are compared with one another.
static constexpr double kPi = 3.141592;
static constexpr double kTwoPi = 6.283184;
static constexpr double kMaxWarpArgument = 3.138450408;

// The LP rows leave the high-pass frequency and order at 0, so filter_design adds only low-pass
// sections for them. Each order of 5 becomes one first-order and two second-order sections.
const FilterEntry FilterTable[FILTER_COUNT] = {
    {1, "0.02 LP", 0.0f, 0.0f, 0.02f, 5.0f},
    {1, "0.1 LP", 0.0f, 0.0f, 0.1f, 5.0f},
    {1, "0.5 LP", 0.0f, 0.0f, 0.5f, 5.0f},
    {1, "1.0 LP", 0.0f, 0.0f, 1.0f, 5.0f},
    {1, "2.0 LP", 0.0f, 0.0f, 2.0f, 5.0f},
    {1, "5.0 LP", 0.0f, 0.0f, 5.0f, 5.0f},
    {1, "0.1-1.0 BP", 0.1f, 5.0f, 1.0f, 5.0f},
    {1, "1.0-2.0 BP", 1.0f, 5.0f, 2.0f, 5.0f},
    {1, "1.0-5.0 BP", 1.0f, 5.0f, 5.0f, 5.0f},
    {1, "1.0-10.0 BP", 1.0f, 5.0f, 10.0f, 5.0f},
    {1, "5.0-10.0 BP", 5.0f, 5.0f, 10.0f, 5.0f},
};

static void appendSection(FilterBlock* block, int32_t type, double b, double c)
{
    // There is no bound check here; filter_design limits nhp + nlp, and an order n adds (n + 1) /
    // 2 sections when odd and n / 2 when even.
    const int i = block->count++;
    block->type[i] = type;
    block->b[i] = b;
    block->c[i] = c;
}

void filter_sections(int order, FilterBlock* block)
{
    if (order <= 0)
        return;
    // These are the Butterworth factors s² + 2cos(θ)s + 1. Order 5 gives s + 1 plus b ≈ 1.618 and
    // 0.618; order 4 uses θ = π/8 and 3π/8.
    if (order % 2 == 1) {
        appendSection(block, FILTER_LP1, 0.0, 1.0);
        for (int k = 1; k <= (order - 1) / 2; ++k)
            appendSection(block, FILTER_LP2, 2.0 * std::cos(kPi * k / order), 1.0);
    } else {
        for (int j = 0; j < order / 2; ++j)
            appendSection(block, FILTER_LP2, 2.0 * std::cos(kPi * (j + 0.5) / order), 1.0);
    }
}

void filter_lowpass(double frequency, FilterBlock* block, int from)
{
    const double w = kTwoPi * frequency;
    // Starting at `from` leaves earlier sections untouched. Replacing s with s/w multiplies a
    // first-order c by w, and a second-order b by w and c by w².
    for (int i = from; i < block->count; ++i) {
        if (block->type[i] == FILTER_LP1) {
            block->c[i] *= w;
        } else {
            block->b[i] *= w;
            block->c[i] *= w * w;
        }
    }
}

void filter_highpass(double frequency, FilterBlock* block, int from)
{
    const double w = kTwoPi * frequency;
    for (int i = from; i < block->count; ++i) {
        if (block->type[i] == FILTER_LP1) {
            block->type[i] = FILTER_HP1;
            // s becomes w/s, and dividing through by c keeps the leading coefficient at 1: c' =
            // w/c, and for second order b' = wb/c and c' = w²/c.
            block->c[i] = w / block->c[i];
        } else {
            block->type[i] = FILTER_HP2;
            block->b[i] = w * block->b[i] / block->c[i];
            block->c[i] = w * w / block->c[i];
        }
    }
}

// The analogue frequency whose digital image after the bilinear transform lies at w;
// corners at or above the Nyquist frequency are held just below it to stay finite.
static double prewarped(double w, double T)
{
    double wT = w * T;
    if (wT >= kPi)
        wT = kMaxWarpArgument;
    return 2.0 * std::tan(wT / 2.0) / T;
}

static void setCoefficients(FilterBlock* block, int i, double a0, double a1, double a2, double b1, double b2)
{
    block->a0[i] = a0;
    block->a1[i] = a1;
    block->a2[i] = a2;
    block->b1[i] = b1;
    block->b2[i] = b2;
}

void filter_bilinear(FilterBlock* block, double T, bool prewarp)
{
    for (int i = 0; i < block->count; ++i) {
        const bool firstOrder = block->type[i] == FILTER_LP1 || block->type[i] == FILTER_HP1;
        double w = firstOrder ? block->c[i] : std::sqrt(block->c[i]);
        // In a second-order section c holds w² and b holds 2ζw; ζ is taken before prewarping
        // changes w.
        const double zeta = firstOrder ? 0.0 : block->b[i] / (2.0 * w);
        if (prewarp)
            w = prewarped(w, T);
        if (firstOrder) {
            const double u = w * T;
            // Feedback is added: y = a0·x + a1·x1 + a2·x2 + b1·y1 + b2·y2, so the steady gain is
            // (a0 + a1 + a2) / (1 − b1 − b2).
            const double feedback = (2.0 - u) / (u + 2.0);
            if (block->type[i] == FILTER_LP1)
                setCoefficients(block, i, u / (u + 2.0), u / (u + 2.0), 0.0, feedback, 0.0);
            else
                setCoefficients(block, i, 2.0 / (u + 2.0), -2.0 / (u + 2.0), 0.0, feedback, 0.0);
            continue;
        }
        // Low-pass sections keep unit gain at zero frequency, since 1 − b1 − b2 works out to 4C /
        // D, equal to the sum of the a's. High-pass a's sum to 0.
        const double C = w * w * T * T;
        const double D = 4.0 + 4.0 * zeta * w * T + C;
        const double b1 = (8.0 - 2.0 * C) / D;
        const double b2 = (4.0 * zeta * w * T - 4.0 - C) / D;
        if (block->type[i] == FILTER_LP2)
            setCoefficients(block, i, C / D, 2.0 * C / D, C / D, b1, b2);
        else
            setCoefficients(block, i, 4.0 / D, -8.0 / D, 4.0 / D, b1, b2);
    }
}

FilterHandle* filter_new(FilterRelease release)
{
    auto* handle = static_cast<FilterHandle*>(std::calloc(1, sizeof(FilterHandle)));
    if (handle) {
        handle->magic = FILTER_MAGIC;
        handle->release = release;
    }
    return handle;
}

void filter_free(FilterHandle** ref)
{
    if (!ref || !*ref || (*ref)->magic != FILTER_MAGIC)
        return;
    FilterHandle* handle = *ref;
    handle->magic = 0;
    // The block is released before the handle that holds it. With std::free, a block left null by
    // a failed allocation is harmless.
    handle->release(handle->block);
    handle->release(handle);
    *ref = nullptr;
}

FilterHandle* filter_design(double fhp, int nhp, double flp, int nlp, double interval)
{
    // Too many sections or a failed allocation gives null, and no filter.
    if (nhp + nlp > FILTER_MAX_SECTIONS)
        return nullptr;
    FilterHandle* handle = filter_new(std::free);
    if (!handle)
        return nullptr;
    handle->block = static_cast<FilterBlock*>(std::calloc(1, sizeof(FilterBlock)));
    if (!handle->block) {
        filter_free(&handle);
        return nullptr;
    }
    FilterBlock* block = handle->block;
    if (flp != 0.0 && nlp != 0) {
        filter_sections(nlp, block);
        filter_lowpass(flp, block, 0);
    }
    if (fhp != 0.0 && nhp != 0) {
        const int from = block->count;
        filter_sections(nhp, block);
        filter_highpass(fhp, block, from);
    }
    block->gain = 1.0;
    filter_bilinear(block, interval, true);
    return handle;
}

int filter_prime(FilterHandle* handle, float value)
{
    FilterBlock* block = handle->block;
    double v = value;
    for (int i = 0; i < block->count; ++i) {
        // Each section is set to its steady state for a constant input, with its output feeding
        // the next section. A trace that starts at an offset then begins without a step response;
        // after a high-pass section the level is 0.
        const double y = v * (block->a0[i] + block->a1[i] + block->a2[i]) / (1.0 - block->b1[i] - block->b2[i]);
        block->x1[i] = block->x2[i] = v;
        block->y1[i] = block->y2[i] = y;
        v = y;
    }
    return 0;
}

int filter_run(FilterHandle* handle, int count, const float* inputs, bool store, float* outputs)
{
    // The values go through the cascade a piece at a time, in double precision.
    constexpr int kPiece = 4096;
    // Each piece is copied in before any of its outputs are written, so inputs and outputs may be
    // one array, as FilterSamples passes them. With store false, nothing is written out.
    double values[kPiece];
    FilterBlock* block = handle->block;
    for (int start = 0; start < count; start += kPiece) {
        const int n = count - start < kPiece ? count - start : kPiece;
        for (int k = 0; k < n; ++k)
            values[k] = inputs[start + k];
        filter_cascade(block, values, n);
        if (store) {
            for (int k = 0; k < n; ++k)
                outputs[start + k] = static_cast<float>(values[k] * block->gain);
        }
    }
    return 0;
}

// --- one pass of samples through a filter of the table ------------------------------

static int roundedOrder(float order)
{
    // 5.0f gives 5; halves round up for non-negative orders.
    return static_cast<int>(order + 0.5f);
}

int FilterPass::SetupFilter(double interval, int index)
{
    if (index < 0 || index >= FILTER_COUNT) {
        FreeFilter();
        return 1;
    }
    const FilterEntry& entry = FilterTable[index];
    // A disabled entry leaves the current filter in place, while an out-of-range index removes it.
    if (!entry.enabled)
        return 1;
    // The interval reaches the design at float precision.
    const double narrowed = static_cast<float>(interval);
    FreeFilter();
    // A trace without a usable sample rate has no interval to design for.
    if (!std::isfinite(narrowed) || narrowed <= 0.0)
        return 1;
    m_filter = filter_design(entry.hpFreq, roundedOrder(entry.hpOrder), entry.lpFreq, roundedOrder(entry.lpOrder),
                             narrowed);
    // Returns 1 on every path. When the design fails, m_filter stays null and samples pass through
    // unchanged.
    return 1;
}

void FilterPass::PrimeFilter(float value)
{
    if (m_filter)
        filter_prime(m_filter, value);
}

void FilterPass::FilterSample(float& value)
{
    FilterSamples(&value, 1);
}

void FilterPass::FilterSamples(float* values, int count)
{
    if (m_filter)
        filter_run(m_filter, count, values, true, values);
}

void FilterPass::FreeFilter()
{
    // filter_free nulls m_filter, so a second call does nothing.
    filter_free(&m_filter);
}
