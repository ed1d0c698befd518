// SPDX-License-Identifier: GPL-3.0-or-later
#include "FastRandom.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "VectorKernel.h"

// The draws on 256-bit vectors by hand where GCC builds for x86-64 (not
// under the address sanitizer), taken when the processor has AVX2.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)                                \
    && !defined(__SANITIZE_ADDRESS__)
#include <immintrin.h>
#define ZELCALC_DRAWS_ON_AVX2 1
#define ZELCALC_AVX2 __attribute__((target("avx2,fma")))
#else
#define ZELCALC_DRAWS_ON_AVX2 0
#endif

namespace {

constexpr int StateSize = FastRandom::StateSize;

ZELCALC_VECTOR_KERNEL void TwistWords(std::uint64_t* words)
{
    constexpr int Shift = 156;
    constexpr std::uint64_t Upper = 0xFFFFFFFF80000000ULL;
    constexpr std::uint64_t Lower = 0x7FFFFFFFULL;
    constexpr std::uint64_t Matrix = 0xB5026F5AA96619E9ULL;
    const auto mix = [](std::uint64_t high, std::uint64_t low, std::uint64_t far) {
        const std::uint64_t y = (high & Upper) | (low & Lower);
        return far ^ (y >> 1) ^ ((0 - (y & 1)) & Matrix);
    };
    for (int i = 0; i < StateSize - Shift; ++i)
        words[i] = mix(words[i], words[i + 1], words[i + Shift]);
    // The second half in an even number of steps, so that it runs on vectors
    // like the first; the last two words follow one by one (the very last
    // one wraps round to the new first word).
    for (int i = StateSize - Shift; i < StateSize - 2; ++i)
        words[i] = mix(words[i], words[i + 1], words[i + Shift - StateSize]);
    words[StateSize - 2] = mix(words[StateSize - 2], words[StateSize - 1], words[Shift - 2]);
    words[StateSize - 1] = mix(words[StateSize - 1], words[0], words[Shift - 1]);
}

constexpr std::uint64_t TwoTo95 = 0x45E0000000000000ULL; // the bits of 2^95
constexpr std::uint64_t TwoTo52 = 0x4330000000000000ULL; // the bits of 2^52
constexpr std::uint64_t Bits11To42 = 0x000007FFFFFFF800ULL;

// A word of the block tempered as the standard generator tempers it, and
// its top 53 bits, the draw's, as a double in units of 2^-64 (the draw times
// 2^64, exact, as 53 bits are), made without a vector instruction for it and
// with as few shifts as can be, vector shifts being the scarcest of the
// processor's steps here: the top 21 bits (the ones the last step of the
// tempering shifts down) placed in the mantissa of 2^95, the next 32 kept
// where they are in the mantissa of 2^52, the two offsets taken off, the
// halves added (every step exact).
inline double ScaledDraw(std::uint64_t y)
{
    y ^= (y >> 29) & 0x5555555555555555ULL;
    y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
    y ^= (y << 37) & 0xFFF7EEE000000000ULL;
    const std::uint64_t top = y >> 43; // the last step leaves these bits as they are
    y ^= top;
    const double high = std::bit_cast<double>(top | TwoTo95) - (0x1p95 + 0x1p52);
    const auto low = std::bit_cast<double>((y & Bits11To42) | TwoTo52);
    return high + low;
}

// floor(r * range) for a word's draw r = ScaledDraw * 2^-64. Scaling by a
// power of two is exact, so ScaledDraw * (range * 2^-64) rounds to the same
// double as r * range; a product that is never negative floors by
// truncation.
inline Tick TimeOf(std::uint64_t word, double scale)
{
    return static_cast<Tick>(ScaledDraw(word) * scale);
}

#if ZELCALC_DRAWS_ON_AVX2
bool ProcessorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
}
const bool HasAvx2 = ProcessorHasAvx2();

ZELCALC_AVX2 inline __m256i Broadcast(std::uint64_t bits)
{
    return _mm256_set1_epi64x(static_cast<long long>(bits));
}

// The two halves of ScaledDraw of four words, as they stand before their
// offsets are taken off: 2^95 + the top 21 bits, 2^52 + the next 32.
struct DrawHalves
{
    __m256d high;
    __m256d low;
};
ZELCALC_AVX2 inline DrawHalves HalvesOfFour(const std::uint64_t* words)
{
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_srli_epi64(y, 29), Broadcast(0x5555555555555555ULL)));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_slli_epi64(y, 17), Broadcast(0x71D67FFFEDA60000ULL)));
    y = _mm256_xor_si256(
        y, _mm256_and_si256(_mm256_slli_epi64(y, 37), Broadcast(0xFFF7EEE000000000ULL)));
    const __m256i top = _mm256_srli_epi64(y, 43);
    y = _mm256_xor_si256(y, top);
    return {_mm256_castsi256_pd(_mm256_or_si256(top, Broadcast(TwoTo95))),
        _mm256_castsi256_pd(
            _mm256_or_si256(_mm256_and_si256(y, Broadcast(Bits11To42)), Broadcast(TwoTo52)))};
}

constexpr double Offsets = 0x1p95 + 0x1p52;

// ScaledDraw of four words at once.
ZELCALC_AVX2 inline __m256d ScaledDraws(const std::uint64_t* words)
{
    const DrawHalves halves = HalvesOfFour(words);
    return _mm256_add_pd(_mm256_sub_pd(halves.high, _mm256_set1_pd(Offsets)), halves.low);
}

// TimeOf four words.
ZELCALC_AVX2 inline __m128i TimesOfFour(const std::uint64_t* words, __m256d scale)
{
    return _mm256_cvttpd_epi32(_mm256_mul_pd(ScaledDraws(words), scale));
}

// The same in two steps where the offsets times the scale are exact (for
// every range whose odd factor is below 2^10, 2^43 + 1 times it then within
// the 53 bits of a double): the high half times the scale less those is
// then exact too (at most 21 bits by at most 31), and a fused multiply-add
// of the low half rounds the whole product once, as TimeOf.
ZELCALC_AVX2 inline __m128i TimesOfFour(
    const std::uint64_t* words, __m256d scale, __m256d scaledOffsets)
{
    const DrawHalves halves = HalvesOfFour(words);
    return _mm256_cvttpd_epi32(
        _mm256_fmadd_pd(halves.low, scale, _mm256_fmadd_pd(halves.high, scale, scaledOffsets)));
}

// The times of four pairs from two vectors of four: the first times of the
// pairs picked out of both, the second ones likewise, and each pair in order.
template <class Times>
ZELCALC_AVX2 inline void PairsOfAvx2(const std::uint64_t* words, int pairs, double scale,
    Tick* first, Tick* second, const Times& timesOfFour)
{
    int j = 0;
    for (; j + 4 <= pairs; j += 4) {
        const __m128 a = _mm_castsi128_ps(timesOfFour(words + 2 * j));
        const __m128 b = _mm_castsi128_ps(timesOfFour(words + 2 * j + 4));
        const __m128i firsts = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i seconds = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + j), _mm_min_epi32(firsts, seconds));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(second + j), _mm_max_epi32(firsts, seconds));
    }
    if (j + 2 <= pairs) {
        const __m128i a = timesOfFour(words + 2 * j);
        const __m128i firsts = _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i seconds = _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(first + j), _mm_min_epi32(firsts, seconds));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(second + j), _mm_max_epi32(firsts, seconds));
        j += 2;
    }
    if (j < pairs) {
        const Tick a = TimeOf(words[2 * j], scale);
        const Tick b = TimeOf(words[2 * j + 1], scale);
        first[j] = std::min(a, b);
        second[j] = std::max(a, b);
    }
}

ZELCALC_AVX2 void PairsOfAvx2(
    const std::uint64_t* words, int pairs, double scale, Tick* first, Tick* second)
{
    // The product is exact when a fused multiply-add finds nothing left.
    const double scaled = -Offsets * scale;
    const bool exact = std::fma(-Offsets, scale, -scaled) == 0.0;
    const __m256d scales = _mm256_set1_pd(scale);
    const __m256d scaledOffsets = _mm256_set1_pd(scaled);
    if (exact) {
        PairsOfAvx2(words, pairs, scale, first, second,
            [&](const std::uint64_t* four)
                ZELCALC_AVX2 { return TimesOfFour(four, scales, scaledOffsets); });
    } else {
        PairsOfAvx2(words, pairs, scale, first, second,
            [&](const std::uint64_t* four) ZELCALC_AVX2 { return TimesOfFour(four, scales); });
    }
}

ZELCALC_AVX2 void DrawsOfAvx2(const std::uint64_t* words, int count, double* out)
{
    int k = 0;
    for (; k + 4 <= count; k += 4)
        _mm256_storeu_pd(out + k, _mm256_mul_pd(ScaledDraws(words + k), _mm256_set1_pd(0x1p-64)));
    for (; k < count; ++k)
        out[k] = ScaledDraw(words[k]) * 0x1p-64;
}
#endif

// Fresh times one by one, left to the compiler's vectors: the model takes
// its times in pairs.
ZELCALC_VECTOR_KERNEL void TimesOf(const std::uint64_t* words, int count, double scale, Tick* out)
{
    for (int k = 0; k < count; ++k)
        out[k] = TimeOf(words[k], scale);
}

ZELCALC_VECTOR_KERNEL void PairsOfAnywhere(const std::uint64_t* words, int pairs, double scale,
    Tick* __restrict first, Tick* __restrict second)
{
    for (int j = 0; j < pairs; ++j) {
        const Tick a = TimeOf(words[2 * j], scale);
        const Tick b = TimeOf(words[2 * j + 1], scale);
        first[j] = std::min(a, b);
        second[j] = std::max(a, b);
    }
}

ZELCALC_VECTOR_KERNEL void DrawsOfAnywhere(const std::uint64_t* words, int count, double* out)
{
    for (int k = 0; k < count; ++k)
        out[k] = ScaledDraw(words[k]) * 0x1p-64;
}

void PairsOf(const std::uint64_t* words, int pairs, double scale, Tick* first, Tick* second)
{
#if ZELCALC_DRAWS_ON_AVX2
    if (HasAvx2) {
        PairsOfAvx2(words, pairs, scale, first, second);
        return;
    }
#endif
    PairsOfAnywhere(words, pairs, scale, first, second);
}

void DrawsOf(const std::uint64_t* words, int count, double* out)
{
#if ZELCALC_DRAWS_ON_AVX2
    if (HasAvx2) {
        DrawsOfAvx2(words, count, out);
        return;
    }
#endif
    DrawsOfAnywhere(words, count, out);
}

} // namespace

FastRandom::FastRandom(std::uint64_t seed)
{
    auto& words = state_.words;
    words[0] = seed;
    for (int i = 1; i < StateSize; ++i) {
        const std::uint64_t previous = words[i - 1];
        words[i] = 6364136223846793005ULL * (previous ^ (previous >> 62))
            + static_cast<std::uint64_t>(i);
    }
    state_.next = StateSize;
}

FastRandom::FastRandom(const State& state) : state_(state)
{
}

double FastRandom::Next()
{
    if (state_.next == StateSize)
        Twist();
    return ScaledDraw(state_.words[static_cast<std::size_t>(state_.next++)]) * 0x1p-64;
}

void FastRandom::Twist()
{
    TwistWords(state_.words.data());
    state_.next = 0;
}

void FastRandom::FillTimes(Tick* out, int count, Tick range)
{
    const double scale = static_cast<double>(range) * 0x1p-64;
    while (count > 0) {
        if (state_.next == StateSize)
            Twist();
        const int chunk = std::min(count, StateSize - state_.next);
        TimesOf(state_.words.data() + state_.next, chunk, scale, out);
        state_.next += chunk;
        out += chunk;
        count -= chunk;
    }
}

void FastRandom::FillPairs(Tick* first, Tick* second, int pairs, Tick range)
{
    const double scale = static_cast<double>(range) * 0x1p-64;
    while (pairs > 0) {
        if (state_.next == StateSize)
            Twist();
        if (state_.next == StateSize - 1) {
            // A pair across two blocks, after an odd number of single draws.
            const Tick a = TimeOf(state_.words[StateSize - 1], scale);
            Twist();
            const Tick b = TimeOf(state_.words[0], scale);
            state_.next = 1;
            *first++ = std::min(a, b);
            *second++ = std::max(a, b);
            --pairs;
            continue;
        }
        const int chunk = std::min(pairs, (StateSize - state_.next) / 2);
        PairsOf(state_.words.data() + state_.next, chunk, scale, first, second);
        state_.next += 2 * chunk;
        first += chunk;
        second += chunk;
        pairs -= chunk;
    }
}

void FastRandom::FillDraws(double* out, int count)
{
    while (count > 0) {
        if (state_.next == StateSize)
            Twist();
        const int chunk = std::min(count, StateSize - state_.next);
        DrawsOf(state_.words.data() + state_.next, chunk, out);
        state_.next += chunk;
        out += chunk;
        count -= chunk;
    }
}
