#include "viewer/model/Filter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The design keeps these truncated constants: every filter of the menu is designed
// with them, and printouts of filtered traces are compared with one another.
static constexpr double kPi = 3.141592;
static constexpr double kTwoPi = 6.283184;
static constexpr double kMaxWarpArgument = 3.138450408;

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
    const int i = block->count++;
    block->type[i] = type;
    block->b[i] = b;
    block->c[i] = c;
}

void filter_sections(int order, FilterBlock* block)
{
    if (order <= 0)
        return;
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
        const double zeta = firstOrder ? 0.0 : block->b[i] / (2.0 * w);
        if (prewarp)
            w = prewarped(w, T);
        if (firstOrder) {
            const double u = w * T;
            const double feedback = (2.0 - u) / (u + 2.0);
            if (block->type[i] == FILTER_LP1)
                setCoefficients(block, i, u / (u + 2.0), u / (u + 2.0), 0.0, feedback, 0.0);
            else
                setCoefficients(block, i, 2.0 / (u + 2.0), -2.0 / (u + 2.0), 0.0, feedback, 0.0);
            continue;
        }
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
    handle->release(handle->block);
    handle->release(handle);
    *ref = nullptr;
}

FilterHandle* filter_design(double fhp, int nhp, double flp, int nlp, double interval)
{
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
        const double y = v * (block->a0[i] + block->a1[i] + block->a2[i]) / (1.0 - block->b1[i] - block->b2[i]);
        block->x1[i] = block->x2[i] = v;
        block->y1[i] = block->y2[i] = y;
        v = y;
    }
    return 0;
}

// A cascade is sequential along the values, and within a value along its sections, so
// its arithmetic forms long chains of dependent operations. Sections can work side by
// side, though, on different values: section i of a group takes value k - i at step k,
// the output section i - 1 gave one step before, so no section waits for another within
// a step. The group is cut into two halves as the two lanes of two-double vectors, one
// vector operation doing the work of two sections: the second half runs kDelay values
// behind the first and takes what the first half finished. Every value still meets the
// operations of the one-value formula, in the same order and in double precision, so
// the outputs are the same to the last bit.
namespace {

using Lanes = double __attribute__((vector_size(16)));

constexpr int kGroupMax = 6;       // sections per group: three vectors
constexpr int kDelay = 16;         // steps between the halves; more than a half's sections
constexpr int kRing = 2 * kDelay;  // first-half outputs awaiting the second half
static_assert((kRing & (kRing - 1)) == 0, "slots are taken with a mask");

// G sections from i0 of a block: the first half (lane 0) runs sections 0 .. M - 1 of the
// group, the second half (lane 1) the other H; a vector whose second lane has no section
// computes zeros there that nobody reads.
template <int G>
class SkewedGroup {
public:
    static constexpr int M = (G + 1) / 2;
    static constexpr int H = G - M;

    SkewedGroup(FilterBlock* block, int i0)
        : m_block(block), m_i0(i0)
    {
        ForEachSection([&](int lane, int i, int s) {
            m_a0[lane][i] = block->a0[s];
            m_a1[lane][i] = block->a1[s];
            m_a2[lane][i] = block->a2[s];
            m_b1[lane][i] = block->b1[s];
            m_b2[lane][i] = block->b2[s];
            m_x1[lane][i] = block->x1[s];
            m_x2[lane][i] = block->x2[s];
            m_y1[lane][i] = block->y1[s];
            m_y2[lane][i] = block->y2[s];
        });
    }

    // Values 0 .. n - 1 through the group in place; the state goes back to the block.
    void Run(double* values, int n)
    {
        // From step `full` to step n every section has a value; before, the sections
        // start one after the other, and after, they end one after the other.
        constexpr int full = H > 0 ? kDelay + H - 1 : M - 1;
        const int end = n + full;
        if constexpr (H > 0) {
            if (n > full) {
                EdgeSteps(values, n, 0, full);
                VectorSteps(values, full, n);
                EdgeSteps(values, n, n, end);
            } else {
                EdgeSteps(values, n, 0, end);
            }
        } else {
            EdgeSteps(values, n, 0, end);
        }
        ForEachSection([&](int lane, int i, int s) {
            m_block->x1[s] = m_x1[lane][i];
            m_block->x2[s] = m_x2[lane][i];
            m_block->y1[s] = m_y1[lane][i];
            m_block->y2[s] = m_y2[lane][i];
        });
    }

private:
    static int Slot(int v) { return v & (kRing - 1); }
    // How many steps section i of a lane runs behind section 0 of the first half.
    static int Lag(int lane, int i) { return lane == 0 ? i : kDelay + i; }

    template <class F>
    void ForEachSection(F f)
    {
        for (int i = 0; i < M; ++i)
            f(0, i, m_i0 + i);
        for (int i = 0; i < H; ++i)
            f(1, i, m_i0 + M + i);
    }

    // Steps kBegin .. kEnd - 1 one section at a time, for the sections whose value lies
    // in 0 .. n - 1. The last sections of a lane go first, so each takes the output its
    // predecessor gave one step before.
    void EdgeSteps(double* values, int n, int kBegin, int kEnd)
    {
        for (int k = kBegin; k < kEnd; ++k) {
            for (int lane = 0; lane < 2; ++lane) {
                for (int i = (lane == 0 ? M : H) - 1; i >= 0; --i) {
                    const int v = k - Lag(lane, i);
                    if (v < 0 || v >= n)
                        continue;
                    const double x = i > 0 ? m_y1[lane][i - 1] : lane == 0 ? values[v] : m_ring[Slot(v)];
                    const double y = m_a0[lane][i] * x + m_a1[lane][i] * m_x1[lane][i] +
                                     m_a2[lane][i] * m_x2[lane][i] + m_b2[lane][i] * m_y2[lane][i] +
                                     m_b1[lane][i] * m_y1[lane][i];
                    m_y2[lane][i] = m_y1[lane][i];
                    m_y1[lane][i] = y;
                    m_x2[lane][i] = m_x1[lane][i];
                    m_x1[lane][i] = x;
                    if (lane == 1 ? i == H - 1 : i == M - 1 && H == 0)
                        values[v] = y;
                    else if (lane == 0 && i == M - 1)
                        m_ring[Slot(v)] = y;
                }
            }
        }
    }

    // Steps kBegin .. kEnd - 1 with every section busy, both halves at once.
    void VectorSteps(double* values, int kBegin, int kEnd)
    {
        Lanes a0[M], a1[M], a2[M], b1[M], b2[M], x1[M], x2[M], y1[M], y2[M];
        for (int i = 0; i < M; ++i) {
            a0[i] = Lanes{m_a0[0][i], m_a0[1][i]};
            a1[i] = Lanes{m_a1[0][i], m_a1[1][i]};
            a2[i] = Lanes{m_a2[0][i], m_a2[1][i]};
            b1[i] = Lanes{m_b1[0][i], m_b1[1][i]};
            b2[i] = Lanes{m_b2[0][i], m_b2[1][i]};
            x1[i] = Lanes{m_x1[0][i], m_x1[1][i]};
            x2[i] = Lanes{m_x2[0][i], m_x2[1][i]};
            y1[i] = Lanes{m_y1[0][i], m_y1[1][i]};
            y2[i] = Lanes{m_y2[0][i], m_y2[1][i]};
        }
        for (int k = kBegin; k < kEnd; ++k) {
            const Lanes first{values[k], m_ring[Slot(k - kDelay)]};
            // Unrolled, so that the state stays in registers from one step to the next;
            // the last sections go first, as in EdgeSteps.
#pragma GCC unroll 8
            for (int i = M - 1; i >= 0; --i) {
                const Lanes x = i > 0 ? y1[i - 1] : first;
                const Lanes y = a0[i] * x + a1[i] * x1[i] + a2[i] * x2[i] + b2[i] * y2[i] + b1[i] * y1[i];
                y2[i] = y1[i];
                y1[i] = y;
                x2[i] = x1[i];
                x1[i] = x;
            }
            m_ring[Slot(k - (M - 1))] = y1[M - 1][0];
            values[k - kDelay - (H - 1)] = y1[H - 1][1];
        }
        for (int i = 0; i < M; ++i) {
            for (int lane = 0; lane < 2; ++lane) {
                m_x1[lane][i] = x1[i][lane];
                m_x2[lane][i] = x2[i][lane];
                m_y1[lane][i] = y1[i][lane];
                m_y2[lane][i] = y2[i][lane];
            }
        }
    }

    FilterBlock* m_block;
    int m_i0;
    // Per lane and place in the half; a place the second half does not use stays zero.
    double m_a0[2][M] = {}, m_a1[2][M] = {}, m_a2[2][M] = {}, m_b1[2][M] = {}, m_b2[2][M] = {};
    double m_x1[2][M] = {}, m_x2[2][M] = {}, m_y1[2][M] = {}, m_y2[2][M] = {};
    double m_ring[kRing] = {};
};

template <int G>
void runGroup(FilterBlock* block, int i0, double* values, int n)
{
    SkewedGroup<G>(block, i0).Run(values, n);
}

} // namespace

// Runs n values through every section, a group of up to six at a time.
static void runCascade(FilterBlock* block, double* values, int n)
{
    using GroupRun = void (*)(FilterBlock*, int, double*, int);
    static constexpr GroupRun kRunGroup[kGroupMax] = {runGroup<1>, runGroup<2>, runGroup<3>,
                                                      runGroup<4>, runGroup<5>, runGroup<6>};
    for (int i = 0; i < block->count; i += kGroupMax) {
        const int count = block->count - i < kGroupMax ? block->count - i : kGroupMax;
        kRunGroup[count - 1](block, i, values, n);
    }
}

int filter_run(FilterHandle* handle, int count, const float* inputs, bool store, float* outputs)
{
    // A piece of values goes through the cascade a group of sections at a time. Every
    // value meets the same operations in the same order as when it passes all sections
    // before the next value enters, so the outputs are the same to the last bit.
    constexpr int kPiece = 4096;
    double values[kPiece];
    FilterBlock* block = handle->block;
    for (int start = 0; start < count; start += kPiece) {
        const int n = count - start < kPiece ? count - start : kPiece;
        for (int k = 0; k < n; ++k)
            values[k] = inputs[start + k];
        runCascade(block, values, n);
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
    return static_cast<int>(order + 0.5f);
}

int FilterPass::SetupFilter(double interval, int index)
{
    if (index < 0 || index >= FILTER_COUNT) {
        FreeFilter();
        return 1;
    }
    const FilterEntry& entry = FilterTable[index];
    if (!entry.enabled)
        return 1;
    const double narrowed = static_cast<float>(interval);
    FreeFilter();
    // A trace without a usable sample rate has no interval to design for.
    if (!std::isfinite(narrowed) || narrowed <= 0.0)
        return 1;
    m_filter = filter_design(entry.hpFreq, roundedOrder(entry.hpOrder), entry.lpFreq, roundedOrder(entry.lpOrder),
                             narrowed);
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
    filter_free(&m_filter);
}
