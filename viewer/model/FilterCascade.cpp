// The running of values through a cascade of sections, as fast as the processor allows
// while keeping every bit of the one-value formula.
//
// A cascade is sequential along the values, and within a value along its sections, so
// its arithmetic forms long chains of dependent operations. Sections can work side by
// side, though, on different values: in a group of sections, section j of a lane takes
// value k - j at step k, the output section j - 1 gave one step before, so no section
// waits for another within a step. A group is cut into lanes of a few sections each,
// the lanes of a vector: lane l runs kDelay steps behind lane l - 1 and takes what that
// lane finished, so one vector operation does the work of as many sections as the
// vector has lanes. Every value still meets the operations of the one-value formula, in
// the same order and in double precision (nothing is fused: the file is built without
// contraction), so the outputs are the same to the last bit whatever the width.
#include "viewer/model/Filter.h"

#include <atomic>

namespace {

template <int L>
struct LaneVector;
template <>
struct LaneVector<2> {
    using type = double __attribute__((vector_size(16)));
};
template <>
struct LaneVector<4> {
    using type = double __attribute__((vector_size(32)));
};
template <>
struct LaneVector<8> {
    using type = double __attribute__((vector_size(64)));
};

// Inlined into the callers compiled for a wider vector unit, so that the vector code is
// compiled for it too.
#define CASCADE_INLINE __attribute__((always_inline)) inline

constexpr int kGroupMax = 6;  // sections per group
constexpr int kRing = 32;     // steps a lane's outputs wait for the next lane; more than a delay

// G sections from i0 of a block as L lanes: lane l runs the Q sections from l * Q (the
// last lane with sections, U - 1, runs C of them); lanes past U and places past C
// compute zeros there that nobody reads.
template <int L, int G>
class LanedGroup {
public:
    static constexpr int Q = (G + L - 1) / L;
    static constexpr int U = (G + Q - 1) / Q;
    static constexpr int C = G - (U - 1) * Q;
    // Steps between a lane's last section and the next lane's first: time for a value
    // to pass a lane's sections before the next lane wants it.
    static constexpr int kDelay = 4 * Q + 4;
    static_assert(kDelay < kRing && (kRing & (kRing - 1)) == 0, "ring slots are taken with a mask");
    using Vector = typename LaneVector<L>::type;

    CASCADE_INLINE LanedGroup(FilterBlock* block, int i0)
        : m_block(block), m_i0(i0)
    {
        for (int l = 0; l < U; ++l) {
            for (int j = 0; j < Count(l); ++j) {
                const int s = i0 + l * Q + j;
                m_a0[l][j] = block->a0[s];
                m_a1[l][j] = block->a1[s];
                m_a2[l][j] = block->a2[s];
                m_b1[l][j] = block->b1[s];
                m_b2[l][j] = block->b2[s];
                m_x1[l][j] = block->x1[s];
                m_x2[l][j] = block->x2[s];
                m_y1[l][j] = block->y1[s];
                m_y2[l][j] = block->y2[s];
            }
        }
    }

    // Values 0 .. n - 1 through the group in place; the state goes back to the block.
    CASCADE_INLINE void Run(double* values, int n)
    {
        // From step `full` to step n every section has a value; before, the sections
        // start one after the other, and after, they end one after the other.
        constexpr int full = Lag(U - 1, C - 1);
        if (n > full) {
            EdgeSteps(values, n, 0, full);
            VectorSteps(values, full, n);
            EdgeSteps(values, n, n, n + full);
        } else {
            EdgeSteps(values, n, 0, n + full);
        }
        for (int l = 0; l < U; ++l) {
            for (int j = 0; j < Count(l); ++j) {
                const int s = m_i0 + l * Q + j;
                m_block->x1[s] = m_x1[l][j];
                m_block->x2[s] = m_x2[l][j];
                m_block->y1[s] = m_y1[l][j];
                m_block->y2[s] = m_y2[l][j];
            }
        }
    }

private:
    static constexpr int Count(int lane) { return lane < U - 1 ? Q : C; }
    // How many steps section j of a lane runs behind the first section of lane 0.
    static constexpr int Lag(int lane, int j) { return lane * (kDelay + Q - 1) + j; }
    // Where lane l's last output of step k waits: row k of the ring, one place to the
    // right, so that a row read whole gives lane l's input at lane l + 1.
    CASCADE_INLINE double& Waiting(int k, int lane) { return m_ring[Row(k) + lane + 1]; }
    static int Row(int k) { return L * (k & (kRing - 1)); }

    // Steps kBegin .. kEnd - 1 one section at a time, for the sections whose value lies
    // in 0 .. n - 1. The last sections of a lane go first, so each takes the output its
    // predecessor gave one step before.
    CASCADE_INLINE void EdgeSteps(double* values, int n, int kBegin, int kEnd)
    {
        for (int k = kBegin; k < kEnd; ++k) {
            for (int l = 0; l < U; ++l) {
                for (int j = Count(l) - 1; j >= 0; --j) {
                    const int v = k - Lag(l, j);
                    if (v < 0 || v >= n)
                        continue;
                    const double x = j > 0 ? m_y1[l][j - 1] : l == 0 ? values[v] : Waiting(k - kDelay, l - 1);
                    const double y = m_a0[l][j] * x + m_a1[l][j] * m_x1[l][j] + m_a2[l][j] * m_x2[l][j] +
                                     m_b2[l][j] * m_y2[l][j] + m_b1[l][j] * m_y1[l][j];
                    m_y2[l][j] = m_y1[l][j];
                    m_y1[l][j] = y;
                    m_x2[l][j] = m_x1[l][j];
                    m_x1[l][j] = x;
                    if (j == Count(l) - 1) {
                        if (l == U - 1)
                            values[v] = y;
                        else
                            Waiting(k, l) = y;
                    }
                }
            }
        }
    }

    // Vectors go by reference: the code that handles them by value is only ever
    // inlined, and has no calling convention of its own.
    CASCADE_INLINE static void Gather(const double (&field)[L][Q], int j, Vector& v)
    {
        double lanes[L];
        for (int l = 0; l < L; ++l)
            lanes[l] = field[l][j];
        __builtin_memcpy(&v, lanes, sizeof v);
    }

    CASCADE_INLINE static void Scatter(const Vector& v, double (&field)[L][Q], int j)
    {
        for (int l = 0; l < L; ++l)
            field[l][j] = v[l];
    }

    // Steps kBegin .. kEnd - 1 with every section busy, all lanes at once.
    CASCADE_INLINE void VectorSteps(double* values, int kBegin, int kEnd)
    {
        Vector a0[Q], a1[Q], a2[Q], b1[Q], b2[Q], x1[Q], x2[Q], y1[Q], y2[Q];
        for (int j = 0; j < Q; ++j) {
            Gather(m_a0, j, a0[j]);
            Gather(m_a1, j, a1[j]);
            Gather(m_a2, j, a2[j]);
            Gather(m_b1, j, b1[j]);
            Gather(m_b2, j, b2[j]);
            Gather(m_x1, j, x1[j]);
            Gather(m_x2, j, x2[j]);
            Gather(m_y1, j, y1[j]);
            Gather(m_y2, j, y2[j]);
        }
        for (int k = kBegin; k < kEnd; ++k) {
            Vector first = {};
            __builtin_memcpy(&first, &m_ring[Row(k - kDelay)], sizeof first);
            first[0] = values[k];
            // Unrolled, so that the state stays in registers from one step to the next;
            // the last sections go first, as in EdgeSteps.
#pragma GCC unroll 8
            for (int j = Q - 1; j >= 0; --j) {
                const Vector x = j > 0 ? y1[j - 1] : first;
                const Vector y = a0[j] * x + a1[j] * x1[j] + a2[j] * x2[j] + b2[j] * y2[j] + b1[j] * y1[j];
                y2[j] = y1[j];
                y1[j] = y;
                x2[j] = x1[j];
                x1[j] = x;
            }
            // The last lane's place lands on the next row's first, which nobody reads.
            __builtin_memcpy(&m_ring[Row(k) + 1], &y1[Q - 1], sizeof(Vector));
            values[k - Lag(U - 1, C - 1)] = y1[C - 1][U - 1];
        }
        for (int j = 0; j < Q; ++j) {
            Scatter(x1[j], m_x1, j);
            Scatter(x2[j], m_x2, j);
            Scatter(y1[j], m_y1, j);
            Scatter(y2[j], m_y2, j);
        }
    }

    FilterBlock* m_block;
    int m_i0;
    // Per lane and place in the lane; places without a section stay zero.
    double m_a0[L][Q] = {}, m_a1[L][Q] = {}, m_a2[L][Q] = {}, m_b1[L][Q] = {}, m_b2[L][Q] = {};
    double m_x1[L][Q] = {}, m_x2[L][Q] = {}, m_y1[L][Q] = {}, m_y2[L][Q] = {};
    double m_ring[kRing * L + L] = {};
};

template <int L>
CASCADE_INLINE void runCascadeWith(FilterBlock* block, double* values, int n)
{
    for (int i = 0; i < block->count; i += kGroupMax) {
        switch (block->count - i) {
        case 1:
            LanedGroup<L, 1>(block, i).Run(values, n);
            break;
        case 2:
            LanedGroup<L, 2>(block, i).Run(values, n);
            break;
        case 3:
            LanedGroup<L, 3>(block, i).Run(values, n);
            break;
        case 4:
            LanedGroup<L, 4>(block, i).Run(values, n);
            break;
        case 5:
            LanedGroup<L, 5>(block, i).Run(values, n);
            break;
        default:
            LanedGroup<L, 6>(block, i).Run(values, n);
            break;
        }
    }
}

void runCascade2(FilterBlock* block, double* values, int n)
{
    runCascadeWith<2>(block, values, n);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void runCascade4(FilterBlock* block, double* values, int n)
{
    runCascadeWith<4>(block, values, n);
}

__attribute__((target("avx512f"))) void runCascade8(FilterBlock* block, double* values, int n)
{
    runCascadeWith<8>(block, values, n);
}
#endif

int widestLanes()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx512f"))
        return 8;
    if (__builtin_cpu_supports("avx2"))
        return 4;
#endif
    return 2;
}

std::atomic<int> g_lanes{0};  // 0 until the first run, or a width chosen by a test

} // namespace

void filter_cascade(FilterBlock* block, double* values, int n)
{
    int lanes = g_lanes.load(std::memory_order_relaxed);
    if (lanes == 0) {
        lanes = widestLanes();
        g_lanes.store(lanes, std::memory_order_relaxed);
    }
    switch (lanes) {
#if defined(__x86_64__) || defined(__i386__)
    case 8:
        runCascade8(block, values, n);
        break;
    case 4:
        runCascade4(block, values, n);
        break;
#endif
    default:
        runCascade2(block, values, n);
        break;
    }
}

bool filter_use_lanes(int lanes)
{
    const int widest = widestLanes();
    if (lanes == 0)
        lanes = widest;
    if (lanes != 2 && lanes != 4 && lanes != 8)
        return false;
    if (lanes > widest)
        return false;
    g_lanes.store(lanes, std::memory_order_relaxed);
    return true;
}
