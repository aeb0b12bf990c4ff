// The recursive Butterworth filters: prototype sections, digital coefficients, the
// frequency response of every menu filter, priming and a pass of samples through a filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "viewer/model/Filter.h"

namespace {

using Complex = std::complex<double>;
// Pi to double precision; every angle, tangent and test sine below is computed from it.
constexpr double kTruePi = 3.14159265358979323846;

// Lets a unique_ptr own a designed filter. filter_free takes the address of the pointer, so the
// deleter passes &h. Each handle is then freed when its test scope ends, even when an ASSERT
// returns early.
struct HandleDeleter {
    void operator()(FilterHandle* h) const { filter_free(&h); }
};
using Handle = std::unique_ptr<FilterHandle, HandleDeleter>;

// The cascade's response at f hertz for sample interval T, from its coefficients.
double Magnitude(const FilterBlock& b, double f, double T)
{
    // The point e^(-j2πfT) on the unit circle. At a quarter of the sample rate, f T = 0.25, it is
    // -j.
    const Complex z1 = std::polar(1.0, -2.0 * kTruePi * f * T);  // z^-1
    // The response starts at the block's overall gain and is multiplied by each section's transfer
    // in turn.
    Complex h = b.gain;
    // Each section is a biquad whose denominator subtracts b1 and b2, so the b terms are feedback
    // that is added, as in the recursion of OneValueAtATime. A first-order section has a2 and b2
    // of zero.
    for (int i = 0; i < b.count; ++i)
        h *= (b.a0[i] + b.a1[i] * z1 + b.a2[i] * z1 * z1) / (1.0 - b.b1[i] * z1 - b.b2[i] * z1 * z1);
    // Only the magnitude is compared; phase is never checked.
    return std::abs(h);
}

// The Butterworth magnitude of the given corners and orders after the bilinear
// transform with pre-warping at the corners: frequencies map through tan(pi f T).
double ClosedForm(double fhp, int nhp, double flp, int nlp, double f, double T)
{
    // Pre-warped frequency: at 100 samples per second a 5 Hz signal gives tan(0.05π), about 0.158.
    const double warped = std::tan(kTruePi * f * T);
    double m = 1.0;
    // Low-pass factor 1/sqrt(1 + (w/wc)^(2n)). At the corner the ratio is 1 and the factor is
    // 1/sqrt(2), about 0.707, whatever the order.
    if (nlp > 0)
        m /= std::sqrt(1.0 + std::pow(warped / std::tan(kTruePi * flp * T), 2 * nlp));
    // The high-pass factor uses the inverted ratio. A band pass is the product of both factors,
    // and an order of 0 leaves its factor out.
    if (nhp > 0)
        m /= std::sqrt(1.0 + std::pow(std::tan(kTruePi * fhp * T) / warped, 2 * nhp));
    return m;
}

// The section types in cascade order, as a vector so gtest can compare and print them.
std::vector<int> Types(const FilterBlock& b)
{
    return std::vector<int>(b.type, b.type + b.count);
}

} // namespace

TEST(FilterSections, ButterworthPrototypes)
{
    // filter_sections appends sections of the normalized prototype to the block. An odd order
    // gives one first-order section followed by (n-1)/2 second-order ones, so order 5 gives three.
    FilterBlock block{};
    filter_sections(5, &block);
    ASSERT_EQ(Types(block), (std::vector<int>{FILTER_LP1, FILTER_LP2, FILTER_LP2}));
    EXPECT_DOUBLE_EQ(block.c[0], 1.0);
    // The second-order terms follow 2 sin((2k-1)π/(2n)) with n = 5: k = 2 gives 1.618034 here, and
    // k = 1 gives 0.618034 below.
    EXPECT_NEAR(block.b[1], 1.618034, 1e-6);
    EXPECT_NEAR(block.b[2], 0.618034, 1e-6);

    filter_sections(4, &block);  // appended after the first three
    // An even order adds no first-order section: order 4 gives two, so 3 + 2 = 5. Their terms are
    // 2 sin(3π/8) and 2 sin(π/8).
    ASSERT_EQ(block.count, 5);
    EXPECT_NEAR(block.b[3], 1.847759, 1e-6);
    EXPECT_NEAR(block.b[4], 0.765367, 1e-6);

    // Orders of zero or below add nothing and leave the count at 0.
    FilterBlock none{};
    filter_sections(0, &none);
    filter_sections(-3, &none);
    EXPECT_EQ(none.count, 0);
}

TEST(FilterDesign, CoefficientsOfTheLowestLowPassAt20Hz)
{
    // The arguments are high-pass corner and order, low-pass corner and order, then sample
    // interval. Here that means a fifth-order 0.1 Hz low pass at 20 samples per second, with no
    // high pass.
    Handle h(filter_design(0, 0, 0.1f, 5, 1.0 / 20.0));
    ASSERT_TRUE(h);
    const FilterBlock& b = *h->block;
    // Each row holds a0, a1, a2, b1 and b2 for one section. Each section has unity response at
    // zero frequency: the first gives 0.0309326 / (1 - 0.969067), about 1, and the second
    // 0.000962423 / 0.000966, within the rounding of the printed digits.
    const double expected[3][5] = {
        {0.0154663, 0.0154663, 0, 0.969067, 0},
        {0.000240606, 0.000481211, 0.000240606, 1.94947, -0.950436},
        {0.000244348, 0.000488696, 0.000244348, 1.9798, -0.980774},
    };
    ASSERT_EQ(b.count, 3);
    for (int i = 0; i < 3; ++i) {
        const double got[5] = {b.a0[i], b.a1[i], b.a2[i], b.b1[i], b.b2[i]};
        // The tolerance is relative, so the zero a2 and b2 of the first-order section must come
        // out exactly 0.
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(got[k], expected[i][k], 3e-5 * std::abs(expected[i][k])) << "section " << i << " term " << k;
    }
    // The gain stays exactly 1; the unity response at zero frequency is carried by the sections
    // themselves.
    EXPECT_DOUBLE_EQ(b.gain, 1.0);
}

TEST(FilterDesign, EveryMenuFilterMatchesTheButterworthMagnitude)
{
    // One case per menu entry, in table order. The name, corners and orders must match the table
    // before the response is tested.
    struct Case {
        const char* name;
        float fhp, flp;
    } cases[FILTER_COUNT] = {
        {"0.02 LP", 0, 0.02f},       {"0.1 LP", 0, 0.1f},           {"0.5 LP", 0, 0.5f},
        {"1.0 LP", 0, 1.0f},         {"2.0 LP", 0, 2.0f},           {"5.0 LP", 0, 5.0f},
        {"0.1-1.0 BP", 0.1f, 1.0f},  {"1.0-2.0 BP", 1.0f, 2.0f},    {"1.0-5.0 BP", 1.0f, 5.0f},
        {"1.0-10.0 BP", 1.0f, 10.0f}, {"5.0-10.0 BP", 5.0f, 10.0f},
    };
    const double rates[] = {50.0, 100.0};
    const double multiples[] = {0.1, 0.5, 0.9, 1.0, 1.1, 2.0};
    for (int index = 0; index < FILTER_COUNT; ++index) {
        const Case& c = cases[index];
        const FilterEntry& e = FilterTable[index];
        SCOPED_TRACE(c.name);
        ASSERT_STREQ(e.name, c.name);
        EXPECT_EQ(e.enabled, 1);
        EXPECT_EQ(e.hpFreq, c.fhp);
        EXPECT_EQ(e.lpFreq, c.flp);
        // Orders are stored as floats in the table. Every entry has a fifth-order low pass, and
        // only the band passes add a fifth-order high pass.
        EXPECT_EQ(e.lpOrder, 5.0f);
        EXPECT_EQ(e.hpOrder, c.fhp > 0 ? 5.0f : 0.0f);

        const int nhp = c.fhp > 0 ? 5 : 0;
        for (double rate : rates) {
            const double T = 1.0 / rate;
            Handle h(filter_design(c.fhp, nhp, c.flp, 5, T));
            ASSERT_TRUE(h);
            // Low-pass sections come first in the cascade, and the high-pass sections follow them.
            const std::vector<int> lowPass = {FILTER_LP1, FILTER_LP2, FILTER_LP2};
            std::vector<int> types = lowPass;
            if (nhp)
                types.insert(types.end(), {FILTER_HP1, FILTER_HP2, FILTER_HP2});
            EXPECT_EQ(Types(*h->block), types);
            for (float corner : {c.fhp, c.flp}) {
                for (double m : multiples) {
                    const double f = corner * m;
                    // Skips frequencies of zero, as come from the zero high-pass corner of a low
                    // pass. Also skips those at or above Nyquist, where tan(πfT) reaches its pole.
                    if (f <= 0 || f >= rate / 2)
                        continue;
                    // An absolute tolerance of 2e-5 against the closed form, at two rates and six
                    // multiples of each corner, the corner itself included.
                    EXPECT_NEAR(Magnitude(*h->block, f, T), ClosedForm(c.fhp, nhp, c.flp, 5, f, T), 2e-5)
                        << f << " Hz at " << rate << " samples per second";
                }
            }
        }
    }
}

TEST(FilterDesign, OrdersAboveTheCapacityGiveNoFilter)
{
    // Order 51 needs 1 + 25 = 26 sections and order 50 needs 25, so 51 in all. That is one more
    // than the pair of 50s, which fills exactly 50 sections and still yields a filter.
    EXPECT_EQ(filter_design(1.0, 51, 2.0, 50, 0.01), nullptr);
    Handle full(filter_design(1.0, 50, 2.0, 50, 0.01));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->block->count, 50);
}

// At 10 samples per second the 5 Hz corner lies on Nyquist, where tan(πfT) has its pole; at 8 it
// lies above. Only a finite value for each coefficient is required, not any response.
TEST(FilterDesign, CornersAtOrAboveNyquistStayFinite)
{
    for (double rate : {10.0, 8.0}) {
        Handle h(filter_design(0, 0, 5.0f, 5, 1.0 / rate));
        ASSERT_TRUE(h);
        const FilterBlock& b = *h->block;
        for (int i = 0; i < b.count; ++i) {
            for (double v : {b.a0[i], b.a1[i], b.a2[i], b.b1[i], b.b2[i]})
                EXPECT_TRUE(std::isfinite(v)) << rate << " section " << i;
        }
    }
}

TEST(FilterFree, IgnoresWhatIsNotALiveHandle)
{
    // filter_free accepts a null address and a null handle without effect.
    filter_free(nullptr);
    FilterHandle* none = nullptr;
    filter_free(&none);

    // A stack object not made by filter_new, with an arbitrary magic field. filter_free must
    // neither free it nor clear the caller's pointer.
    FilterHandle fake{0x12345678u, std::free, nullptr};
    FilterHandle* ref = &fake;
    filter_free(&ref);
    EXPECT_EQ(ref, &fake);

    // A fresh handle carries FILTER_MAGIC and no block yet. Freeing it sets the caller's pointer
    // to null, and a null handle is ignored by a later free.
    FilterHandle* live = filter_new(std::free);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->magic, FILTER_MAGIC);
    EXPECT_EQ(live->block, nullptr);
    filter_free(&live);
    EXPECT_EQ(live, nullptr);
}

// --- one pass of samples through a filter of the table ------------------------------

class FilterPassTest : public ::testing::Test {
protected:
    // Frees the filter after every test, including tests that already freed it.
    void TearDown() override { filter.FreeFilter(); }

    // Primes with v, then returns the output after `count` further inputs of v.
    float Steady(float v, int count)
    {
        filter.PrimeFilter(v);
        // With a count of 0 the primed value itself is returned.
        float out = v;
        for (int i = 0; i < count; ++i) {
            // FilterSample filters in place, so the input is reset to v before each call.
            out = v;
            filter.FilterSample(out);
        }
        return out;
    }

    FilterPass filter;
};

TEST_F(FilterPassTest, PrimingPassesAConstantThroughALowPassAndBlocksItInABandPass)
{
    // SetupFilter takes the interval and a table index and returns 1 on success; index 1 is the
    // 0.1 Hz low pass. A constant primed in and held passes unchanged: 200 samples at 20 per
    // second is 10 s.
    ASSERT_EQ(filter.SetupFilter(1.0 / 20.0, 1), 1);
    EXPECT_NEAR(Steady(1234.0f, 200), 1234.0f, 0.01f);
    // Index 6 is the 0.1-1.0 band pass. Its high-pass half has zero response at zero frequency, so
    // the same constant decays to 0.
    filter.SetupFilter(1.0 / 20.0, 6);
    EXPECT_NEAR(Steady(1234.0f, 200), 0.0f, 0.01f);
}

TEST_F(FilterPassTest, ASineLeavesWithTheClosedFormAmplitude)
{
    const double rate = 100.0, T = 1.0 / rate;
    // The test frequencies lie below, inside and above the 1-5 Hz band. The first 4000 samples, 40
    // s, let the start-up transient die away, and the peak is taken over the last 2000, 20 s.
    filter.SetupFilter(T, 8);  // 1.0-5.0 BP
    for (double f : {0.5, 2.0, 8.0}) {
        filter.PrimeFilter(0.0f);
        float peak = 0;
        for (int n = 0; n < 6000; ++n) {
            float v = static_cast<float>(1000.0 * std::sin(2.0 * kTruePi * f * n * T));
            filter.FilterSample(v);
            if (n >= 4000)
                peak = std::max(peak, std::abs(v));
        }
        // The peak divided by the input amplitude of 1000 is the gain, held to within 2e-3 of the
        // closed form.
        EXPECT_NEAR(peak / 1000.0, ClosedForm(1.0f, 5, 5.0f, 5, f, T), 2e-3) << f << " Hz";
    }
}

TEST_F(FilterPassTest, ASecondDrawingGivesTheSameValues)
{
    // Sets up index 3, the 1.0 Hz low pass at 100 per second, then primes with 5, filters a
    // repeating ramp from 0 to 600 and frees. Two identical runs show that nothing of one setup
    // carries into the next.
    auto run = [this] {
        filter.SetupFilter(0.01, 3);
        std::vector<float> out;
        filter.PrimeFilter(5.0f);
        for (int n = 0; n < 50; ++n) {
            float v = static_cast<float>(n % 7) * 100.0f;
            filter.FilterSample(v);
            out.push_back(v);
        }
        filter.FreeFilter();
        return out;
    };
    EXPECT_EQ(run(), run());
}

namespace {

// Every value through every section before the next value enters, by the formula
// y = a0 x + a1 x1 + a2 x2 + b2 y2 + b1 y1, on the block b primed with v.
std::vector<float> OneValueAtATime(FilterBlock& b, float v, const std::vector<float>& input)
{
    double in = v;
    for (int i = 0; i < b.count; ++i) {
        // Priming puts each section at its steady state for a constant input: y = in (a0 + a1 +
        // a2) / (1 - b1 - b2). Both histories are filled, and y is passed on as the next section's
        // constant.
        const double y = in * (b.a0[i] + b.a1[i] + b.a2[i]) / (1.0 - b.b1[i] - b.b2[i]);
        b.x1[i] = b.x2[i] = in;
        b.y1[i] = b.y2[i] = y;
        in = y;
    }
    std::vector<float> out;
    for (float value : input) {
        double x = value;
        for (int i = 0; i < b.count; ++i) {
            // Direct form I, with the histories shifted after each output. Only the cascade's last
            // output is scaled by the gain and narrowed to float; the state stays in double.
            const double y = b.a0[i] * x + b.a1[i] * b.x1[i] + b.a2[i] * b.x2[i] + b.b2[i] * b.y2[i] + b.b1[i] * b.y1[i];
            b.y2[i] = b.y1[i];
            b.y1[i] = y;
            b.x2[i] = b.x1[i];
            b.x1[i] = x;
            x = y;
        }
        out.push_back(static_cast<float>(x * b.gain));
    }
    return out;
}

// 5000 values in batches that fall short of, match and cross the pieces and the groups
// of sections a run is cut into, through cascades of 1 to 11 sections, against one
// value at a time.
void ExpectEveryBatchingGivesOneValueAtATime()
{
    std::vector<float> input(5000);
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = static_cast<float>((n * 7919) % 2001) - 1000.0f + static_cast<float>(n % 3) * 0.25f;
    // The sizes are used in turn and then repeated, and the last batch is cut to what is left. For
    // example, 1023, 1, 1024 and 1025 reach 3073, then 1023 and 1 reach 4097, and the next 1024 is
    // cut to 903.
    const std::vector<int> batchings[] = {{1}, {2, 3, 5, 7, 11}, {20, 21, 25}, {300, 700}, {1023, 1, 1024, 1025}, {5000}};
    // Pairs of high-pass and low-pass order, with corners of 1 and 5 Hz at 100 per second. {1, 0}
    // gives one section and {20, 1} gives 10 + 1 = 11.
    const std::pair<int, int> orders[] = {{1, 0}, {2, 0}, {3, 0}, {6, 0}, {4, 5}, {5, 5}, {7, 5}, {9, 5}, {13, 1}, {20, 1}};
    for (const auto& [highPass, lowPass] : orders) {
        Handle filter(filter_design(1.0, highPass, 5.0, lowPass, 0.01));
        ASSERT_NE(filter, nullptr);
        // The reference copies the coefficients before priming; OneValueAtATime then primes it and
        // runs it one value at a time.
        auto reference = std::make_unique<FilterBlock>(*filter->block);
        const std::vector<float> expected = OneValueAtATime(*reference, input[0], input);
        for (const std::vector<int>& sizes : batchings) {
            // Each batching primes the filter anew with the first input, so every batching starts
            // from the reference's state.
            filter_prime(filter.get(), input[0]);
            std::vector<float> batch = input;
            for (size_t start = 0, k = 0; start < batch.size(); ++k) {
                const int n = std::min<int>(sizes[k % sizes.size()], static_cast<int>(batch.size() - start));
                // Output is written over the input in place, and each call continues from the
                // state left by the one before.
                filter_run(filter.get(), n, batch.data() + start, true, batch.data() + start);
                start += static_cast<size_t>(n);
            }
            // Exact equality: every float must match bit for bit, not within a tolerance.
            ASSERT_EQ(batch, expected) << filter->block->count << " sections, first batch " << sizes[0];
            // The outputs are floats; the state in double shows every bit of the sums.
            for (int i = 0; i < reference->count; ++i) {
                ASSERT_EQ(filter->block->y1[i], reference->y1[i]) << i;
                ASSERT_EQ(filter->block->y2[i], reference->y2[i]) << i;
                ASSERT_EQ(filter->block->x1[i], reference->x1[i]) << i;
            }
        }
    }
}

} // namespace

TEST(FilterRun, EveryBatchGivesTheValuesOfOneValueAtATime)
{
    // Every width of vector the processor offers gives the same bits.
    EXPECT_FALSE(filter_use_lanes(3));
    // Widths of 3 and 16 doubles are refused whatever the processor offers.
    EXPECT_FALSE(filter_use_lanes(16));
    for (int lanes : {2, 4, 8}) {
        // A width the processor lacks is also refused; it is reported and skipped rather than
        // failed.
        if (!filter_use_lanes(lanes)) {
            std::printf("this processor has no vectors of %d doubles\n", lanes);
            continue;
        }
        SCOPED_TRACE(testing::Message() << lanes << " lanes");
        ExpectEveryBatchingGivesOneValueAtATime();
    }
    // The run ends with the call taking 0, which must be accepted.
    EXPECT_TRUE(filter_use_lanes(0));
}

TEST_F(FilterPassTest, TheIntervalIsNarrowedToAFloat)
{
    // SetupFilter narrows the interval to float before design, so its coefficients equal bit for
    // bit those designed from float(1/3). Index 1 gives three low-pass sections, and all three are
    // compared.
    filter.SetupFilter(1.0 / 3.0, 1);
    ASSERT_NE(filter.CurrentFilter(), nullptr);
    Handle narrowed(filter_design(0, 0, 0.1f, 5, static_cast<float>(1.0 / 3.0)));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(filter.CurrentFilter()->block->a0[i], narrowed->block->a0[i]);
        EXPECT_EQ(filter.CurrentFilter()->block->b1[i], narrowed->block->b1[i]);
    }
}

TEST_F(FilterPassTest, NoFilterWithoutAUsableRateOrIndex)
{
    // 1.0 / 0.0 is an infinite interval, which is a rate of 0. 1e-60 becomes 0 when narrowed to
    // float, and index 11 is one past the eleven table entries.
    struct Case {
        const char* what;
        double interval;
        int index;
    } cases[] = {
        {"rate 0", 1.0 / 0.0, 1},
        {"negative rate", -0.05, 1},
        {"no number", std::nan(""), 1},
        {"interval too small for a float", 1e-60, 1},
        {"index -1", 0.05, -1},
        {"index 11", 0.05, 11},
    };
    for (const Case& c : cases) {
        // A usable filter is set up before each case, so the check shows that a failed setup drops
        // it rather than keeping the old one.
        filter.SetupFilter(0.05, 4);
        ASSERT_NE(filter.CurrentFilter(), nullptr);
        filter.SetupFilter(c.interval, c.index);
        EXPECT_EQ(filter.CurrentFilter(), nullptr) << c.what;
        // With no filter, priming and filtering leave the value untouched.
        float v = 321.5f;
        filter.PrimeFilter(v);
        filter.FilterSample(v);
        EXPECT_EQ(v, 321.5f) << c.what;
    }
    filter.FreeFilter();
    // TearDown then frees a third time.
    filter.FreeFilter();  // a second free does nothing
}
