#include "controls/ShadeNoise.h"

#include <algorithm>

// On x86-64 the bulk generation has kernels written for AVX2 and AVX-512, chosen at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CB_X86_KERNELS 1
#include <immintrin.h>
#endif

#include "platform/win32/crt/crt.h"

namespace {

// The Microsoft runtime's rand: state = state * kMul + kAdd (mod 2^32), and each value is bits 16
// to 30 of the new state. Bit 31 never reaches a value nor any lower bit, so the generator is
// fully known from the low 31 bits of its state.
constexpr std::uint32_t kMul = platform::crt::RandMultiplier;
constexpr std::uint32_t kAdd = platform::crt::RandIncrement;

constexpr std::uint32_t Step(std::uint32_t state) { return state * kMul + kAdd; }
constexpr int ValueOf(std::uint32_t state) { return static_cast<int>((state >> 16) & 0x7FFF); }

// The step reversed; kMul is odd, so it has an inverse modulo 2^32 (Newton's iteration doubles
// the number of correct low bits each round).
constexpr std::uint32_t InverseOf(std::uint32_t a) {
  std::uint32_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}
constexpr std::uint32_t kMulInverse = InverseOf(kMul);
static_assert(kMul * kMulInverse == 1u);
constexpr std::uint32_t StepBack(std::uint32_t state) { return (state - kAdd) * kMulInverse; }

// n steps at once: state -> a * state + c.
struct Jump {
  std::uint32_t a = 1;
  std::uint32_t c = 0;
  constexpr std::uint32_t operator()(std::uint32_t state) const { return a * state + c; }
};

constexpr Jump Then(Jump first, Jump second) { return {second.a * first.a, second.a * first.c + second.c}; }

// Jumps of 1, 2, 4, 8, ... steps, so that any jump is a few compositions of them; rows ask for
// jumps thousands of times per picture.
struct PowerJumps {
  Jump power[64];
  constexpr PowerJumps() {
    power[0] = Jump{kMul, kAdd};
    for (int k = 1; k < 64; ++k) power[k] = Then(power[k - 1], power[k - 1]);
  }
};
constexpr PowerJumps kPowers;

constexpr Jump JumpOf(std::size_t n) {
  Jump result;
  for (int k = 0; n != 0; ++k, n >>= 1)
    if (n & 1) result = Then(result, kPowers.power[k]);
  return result;
}
static_assert(JumpOf(3)(1) == Step(Step(Step(1))));

// rand() / 2047 without a division: for every value v from 0 to 32767, (v + v / 2048 + 1) / 2048
// equals v / 2047. The sum is halved first, as the rounded-up average of v and v / 2048, which
// vector units give in one instruction on 16-bit values without the 17-bit sum overflowing; a
// shift by 10 then finishes the division. `high` is the state's upper half.
constexpr std::uint16_t RoundedUpAverage(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>((a + b + 1) >> 1);
}
constexpr BYTE StepOfHigh(std::uint16_t high) {
  const std::uint16_t value = high & 0x7FFF;
  return static_cast<BYTE>(RoundedUpAverage(value, value >> 11) >> 10);
}
constexpr BYTE StepOf(std::uint32_t state) { return StepOfHigh(static_cast<std::uint16_t>(state >> 16)); }

constexpr bool StepOfIsExact() {
  for (std::uint32_t v = 0; v <= 0x7FFF; ++v)
    if (StepOf(v << 16) != v / 2047 || StepOf((v << 16) | 0x8000FFFFu) != v / 2047) return false;
  return true;
}
static_assert(StepOfIsExact());

// The same division as a multiplication and shifts, for kernels where that costs less.
constexpr std::uint32_t kStepMultiplier = 32785;
constexpr bool StepOfProductIsExact() {
  for (std::uint32_t v = 0; v <= 0x7FFF; ++v)
    if ((((v * kStepMultiplier) >> 16) >> 10) != v / 2047) return false;
  return true;
}
static_assert(StepOfProductIsExact());

// The bulk generator works on blocks of kLanes positions: kLanes states side by side, each moved
// on kLanes positions (or strides) at a time, so that a block costs one multiply-add per value
// and the compiler or the vector kernels below can work on many states per instruction.
constexpr std::size_t kLanes = 64;

// The order in which a block's states are held, slot by slot. The vector kernels keep the states
// in four vectors of 16 (AVX2: two halves of each), gather the upper halves of two vectors into
// one vector of 16-bit values, the first's in the even places and the second's in the odd ones,
// and pack two such vectors into bytes. Packing works within 128-bit lanes: in lane L it puts
// eight values of its first operand, then eight of its second. Slots are ordered so that the
// packed bytes land in position order without any shuffle.
constexpr std::size_t PositionOfSlot(std::size_t slot) {
  const std::size_t vector = slot / 16;
  const std::size_t lane = slot % 16;
  return 16 * (lane / 4) + 2 * (lane % 4) + vector % 2 + 8 * (vector / 2);
}

struct SlotPositions {
  std::size_t of[kLanes];
  constexpr SlotPositions() : of{} {
    for (std::size_t slot = 0; slot < kLanes; ++slot) of[slot] = PositionOfSlot(slot);
  }
  constexpr bool IsPermutation() const {
    bool seen[kLanes] = {};
    for (std::size_t position : of) {
      if (position >= kLanes || seen[position]) return false;
      seen[position] = true;
    }
    return true;
  }
};
constexpr SlotPositions kSlotPositions;
static_assert(kSlotPositions.IsPermutation());

// Jumps from a block's first position to each slot's position, and from one block to the next.
struct LaneJumps {
  Jump lane[kLanes];  // by slot
  Jump block;
};

// Lanes for positions `stride` apart: the slot of position k jumps k strides, a block kLanes strides.
constexpr void FillLaneJumps(LaneJumps& table, std::size_t stride) {
  const Jump one = JumpOf(stride);
  Jump byPosition[kLanes];
  for (std::size_t k = 1; k < kLanes; ++k) byPosition[k] = Then(byPosition[k - 1], one);
  for (std::size_t slot = 0; slot < kLanes; ++slot) table.lane[slot] = byPosition[kSlotPositions.of[slot]];
  table.block = Then(byPosition[kLanes - 1], one);
}

struct ConsecutiveLanes : LaneJumps {
  constexpr ConsecutiveLanes() : LaneJumps{} { FillLaneJumps(*this, 1); }
};
constexpr ConsecutiveLanes kConsecutive;

// Where the compiler can, loops are also built for wider instruction sets, and the widest one the
// processor has is chosen when the program starts.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define CB_WIDEST_VECTORS __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
#endif
#ifndef CB_WIDEST_VECTORS
#define CB_WIDEST_VECTORS
#endif

// Sets every slot's state from the state of a block's first position. Strided reads do this once
// per row, so it is worth a few vector instructions rather than 64 scalar multiplications.
CB_WIDEST_VECTORS
void PlaceLanes(std::uint32_t* __restrict lanes, const LaneJumps& table, std::uint32_t first) {
  for (std::size_t slot = 0; slot < kLanes; ++slot) lanes[slot] = table.lane[slot](first);
}

// Writes pOut[i] = steps[i] + offset (+ pAdd[i]) for n steps.
void AddSteps(const BYTE* __restrict steps, std::size_t n, BYTE* __restrict pOut, const BYTE* __restrict pAdd,
              BYTE offset) {
  if (pAdd != nullptr) {
    for (std::size_t i = 0; i < n; ++i) pOut[i] = static_cast<BYTE>(steps[i] + offset + pAdd[i]);
  } else {
    for (std::size_t i = 0; i < n; ++i) pOut[i] = static_cast<BYTE>(steps[i] + offset);
  }
}

// A block kernel writes nBlocks * kLanes steps in position order, pOut[i] = step + offset
// (+ pAdd[i]), from the states in `lanes` (by slot), moving every state on by `block` after each
// block, and leaves the lanes at the block that follows. pAdd may be null and must not overlap pOut.
using BlockKernel = void (*)(std::uint32_t* lanes, Jump block, BYTE* pOut, std::size_t nBlocks,
                             const BYTE* pAdd, BYTE offset);

// For processors without the vector kernels below (and other architectures): plain loops that
// the compiler vectorises as far as the target allows.
void PortableBlocks(std::uint32_t* lanes, Jump block, BYTE* pOut, std::size_t nBlocks, const BYTE* pAdd,
                    BYTE offset) {
  std::uint32_t local[kLanes];
  std::copy(lanes, lanes + kLanes, local);
  for (std::size_t b = 0; b < nBlocks; ++b) {
    BYTE steps[kLanes];
    for (std::size_t slot = 0; slot < kLanes; ++slot) steps[kSlotPositions.of[slot]] = StepOf(local[slot]);
    AddSteps(steps, kLanes, pOut + b * kLanes, pAdd != nullptr ? pAdd + b * kLanes : nullptr, offset);
    for (std::uint32_t& state : local) state = block(state);
  }
  std::copy(local, local + kLanes, lanes);
}

// A pair kernel runs two sets of lanes side by side: pOut[i] = step of the first set + step of the
// second + offset, and pSecond[i] = step of the second set alone, for nBlocks * kLanes positions.
// Both sets move on by `block`. Done in one pass, the two steps are added before they are packed
// into bytes, and the first set's bytes never go to memory and back.
using PairKernel = void (*)(std::uint32_t* first, std::uint32_t* second, Jump block, BYTE* pOut,
                            BYTE* pSecond, std::size_t nBlocks, BYTE offset);

void PortablePairs(std::uint32_t* first, std::uint32_t* second, Jump block, BYTE* pOut, BYTE* pSecond,
                   std::size_t nBlocks, BYTE offset) {
  PortableBlocks(second, block, pSecond, nBlocks, nullptr, 0);
  PortableBlocks(first, block, pOut, nBlocks, pSecond, offset);
}

// The x86-64 kernels, chosen at run time from what the processor has. Each value costs a 32-bit
// multiply-add and a handful of 16-bit operations; the upper halves are gathered with a byte shift
// and a blend, and the bytes come out of one pack per 64 (AVX2: 32) values, in position order
// thanks to the slot order above. Left to the compiler, the same work took a third more time.
#ifdef CB_X86_KERNELS

#define CB_AVX512 __attribute__((target("avx512f,avx512bw")))
#define CB_AVX2 __attribute__((target("avx2")))

// StepOfHigh on 32 upper halves.
CB_AVX512 inline __m512i Steps512(__m512i high) {
  const __m512i value = _mm512_and_si512(high, _mm512_set1_epi16(0x7FFF));
  return _mm512_srli_epi16(_mm512_avg_epu16(value, _mm512_srli_epi16(value, 11)), 10);
}

// The upper halves of two vectors of states: the first's in the even 16-bit places, the second's
// in the odd ones, where they already are. The first's are moved down by a byte shift, which runs
// beside the multiplications rather than competing with them as a bit shift would.
CB_AVX512 inline __m512i Highs512(__m512i even, __m512i odd) {
  return _mm512_mask_blend_epi16(0xAAAAAAAAu, _mm512_bsrli_epi128(even, 2), odd);
}

CB_AVX512 void Avx512Blocks(std::uint32_t* lanes, Jump block, BYTE* pOut, std::size_t nBlocks,
                            const BYTE* pAdd, BYTE offset) {
  __m512i state[4];
  for (int v = 0; v < 4; ++v) state[v] = _mm512_loadu_si512(lanes + 16 * v);
  const __m512i mul = _mm512_set1_epi32(static_cast<int>(block.a));
  const __m512i add = _mm512_set1_epi32(static_cast<int>(block.c));
  const __m512i offsets = _mm512_set1_epi8(static_cast<char>(offset));
  for (std::size_t b = 0; b < nBlocks; ++b) {
    __m512i bytes =
        _mm512_packus_epi16(Steps512(Highs512(state[0], state[1])), Steps512(Highs512(state[2], state[3])));
    bytes = _mm512_add_epi8(bytes, offsets);
    if (pAdd != nullptr) bytes = _mm512_add_epi8(bytes, _mm512_loadu_si512(pAdd + b * kLanes));
    _mm512_storeu_si512(pOut + b * kLanes, bytes);
    for (__m512i& s : state) s = _mm512_add_epi32(_mm512_mullo_epi32(s, mul), add);
  }
  for (int v = 0; v < 4; ++v) _mm512_storeu_si512(lanes + 16 * v, state[v]);
}

CB_AVX512 void Avx512Pairs(std::uint32_t* first, std::uint32_t* second, Jump block, BYTE* pOut, BYTE* pSecond,
                           std::size_t nBlocks, BYTE offset) {
  __m512i a[4], b[4];
  for (int v = 0; v < 4; ++v) {
    a[v] = _mm512_loadu_si512(first + 16 * v);
    b[v] = _mm512_loadu_si512(second + 16 * v);
  }
  const __m512i mul = _mm512_set1_epi32(static_cast<int>(block.a));
  const __m512i add = _mm512_set1_epi32(static_cast<int>(block.c));
  const __m512i offsets = _mm512_set1_epi8(static_cast<char>(offset));
  for (std::size_t n = 0; n < nBlocks; ++n) {
    const __m512i low = Steps512(Highs512(b[0], b[1]));
    const __m512i high = Steps512(Highs512(b[2], b[3]));
    _mm512_storeu_si512(pSecond + n * kLanes, _mm512_packus_epi16(low, high));
    const __m512i sumLow = _mm512_add_epi16(Steps512(Highs512(a[0], a[1])), low);
    const __m512i sumHigh = _mm512_add_epi16(Steps512(Highs512(a[2], a[3])), high);
    _mm512_storeu_si512(pOut + n * kLanes, _mm512_add_epi8(_mm512_packus_epi16(sumLow, sumHigh), offsets));
    for (__m512i& s : a) s = _mm512_add_epi32(_mm512_mullo_epi32(s, mul), add);
    for (__m512i& s : b) s = _mm512_add_epi32(_mm512_mullo_epi32(s, mul), add);
  }
  for (int v = 0; v < 4; ++v) {
    _mm512_storeu_si512(first + 16 * v, a[v]);
    _mm512_storeu_si512(second + 16 * v, b[v]);
  }
}

CB_AVX2 inline __m256i Steps256(__m256i high) {
  const __m256i value = _mm256_and_si256(high, _mm256_set1_epi16(0x7FFF));
  return _mm256_srli_epi16(_mm256_avg_epu16(value, _mm256_srli_epi16(value, 11)), 10);
}

// StepOfHigh through a multiplication: (v * 32785) >> 26 is v / 2047 for every v below 32768
// (StepOfProductIsExact). One instruction fewer than Steps256; in the pair kernel, whose other
// work keeps the shifts busier than the multiplier, it measured some 5% faster.
CB_AVX2 inline __m256i StepsByProduct256(__m256i high) {
  const __m256i value = _mm256_and_si256(high, _mm256_set1_epi16(0x7FFF));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(value, _mm256_set1_epi16(static_cast<short>(kStepMultiplier))),
                           10);
}

CB_AVX2 inline __m256i Highs256(__m256i even, __m256i odd) {
  return _mm256_blend_epi16(_mm256_bsrli_epi128(even, 2), odd, 0xAA);
}

// The AVX-512 kernel's work in halves: vector v of 16 states is registers 2v and 2v + 1 here,
// and each half of a block comes out of the same instructions on the matching registers.
CB_AVX2 void Avx2Blocks(std::uint32_t* lanes, Jump block, BYTE* pOut, std::size_t nBlocks, const BYTE* pAdd,
                        BYTE offset) {
  __m256i state[8];
  for (int r = 0; r < 8; ++r) state[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + 8 * r));
  const __m256i mul = _mm256_set1_epi32(static_cast<int>(block.a));
  const __m256i add = _mm256_set1_epi32(static_cast<int>(block.c));
  const __m256i offsets = _mm256_set1_epi8(static_cast<char>(offset));
  for (std::size_t b = 0; b < nBlocks; ++b) {
    for (int half = 0; half < 2; ++half) {
      __m256i bytes = _mm256_packus_epi16(Steps256(Highs256(state[half], state[2 + half])),
                                          Steps256(Highs256(state[4 + half], state[6 + half])));
      bytes = _mm256_add_epi8(bytes, offsets);
      const std::size_t at = b * kLanes + 32 * static_cast<std::size_t>(half);
      if (pAdd != nullptr)
        bytes = _mm256_add_epi8(bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pAdd + at)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(pOut + at), bytes);
    }
    for (__m256i& s : state) s = _mm256_add_epi32(_mm256_mullo_epi32(s, mul), add);
  }
  for (int r = 0; r < 8; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 8 * r), state[r]);
}

// Two sets of eight registers would not fit the sixteen that AVX2 has: each half of a block (the
// registers of one `half` in Avx2Blocks) is run over all blocks in turn, with the states of that
// half of both sets held in registers throughout.
CB_AVX2 void Avx2Pairs(std::uint32_t* first, std::uint32_t* second, Jump block, BYTE* pOut, BYTE* pSecond,
                       std::size_t nBlocks, BYTE offset) {
  const __m256i mul = _mm256_set1_epi32(static_cast<int>(block.a));
  const __m256i add = _mm256_set1_epi32(static_cast<int>(block.c));
  const __m256i offsets = _mm256_set1_epi8(static_cast<char>(offset));
  for (int half = 0; half < 2; ++half) {
    __m256i a[4], b[4];
    for (int r = 0; r < 4; ++r) {
      a[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 8 * (2 * r + half)));
      b[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + 8 * (2 * r + half)));
    }
    for (std::size_t n = 0; n < nBlocks; ++n) {
      const std::size_t at = n * kLanes + 32 * static_cast<std::size_t>(half);
      const __m256i low = StepsByProduct256(Highs256(b[0], b[1]));
      const __m256i high = StepsByProduct256(Highs256(b[2], b[3]));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(pSecond + at), _mm256_packus_epi16(low, high));
      const __m256i sumLow = _mm256_add_epi16(StepsByProduct256(Highs256(a[0], a[1])), low);
      const __m256i sumHigh = _mm256_add_epi16(StepsByProduct256(Highs256(a[2], a[3])), high);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(pOut + at),
                          _mm256_add_epi8(_mm256_packus_epi16(sumLow, sumHigh), offsets));
      for (__m256i& s : a) s = _mm256_add_epi32(_mm256_mullo_epi32(s, mul), add);
      for (__m256i& s : b) s = _mm256_add_epi32(_mm256_mullo_epi32(s, mul), add);
    }
    for (int r = 0; r < 4; ++r) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + 8 * (2 * r + half)), a[r]);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + 8 * (2 * r + half)), b[r]);
    }
  }
}
#endif

// The widest kind of kernel this processor runs (the check includes the system's support for the
// wider registers).
CShadeNoise::Vectors DetectVectors() {
#ifdef CB_X86_KERNELS
  if (__builtin_cpu_supports("avx512bw")) return CShadeNoise::Vectors::Avx512;
  if (__builtin_cpu_supports("avx2")) return CShadeNoise::Vectors::Avx2;
#endif
  return CShadeNoise::Vectors::Portable;
}

CShadeNoise::Vectors ProcessorVectors() {
  static const CShadeNoise::Vectors widest = DetectVectors();
  return widest;
}

thread_local CShadeNoise::Vectors t_widestAllowed = CShadeNoise::Vectors::Avx512;

BlockKernel ChosenKernel() {
  switch (std::min(ProcessorVectors(), t_widestAllowed)) {
#ifdef CB_X86_KERNELS
    case CShadeNoise::Vectors::Avx512:
      return Avx512Blocks;
    case CShadeNoise::Vectors::Avx2:
      return Avx2Blocks;
#endif
    default:
      return PortableBlocks;
  }
}

PairKernel ChosenPairKernel() {
  switch (std::min(ProcessorVectors(), t_widestAllowed)) {
#ifdef CB_X86_KERNELS
    case CShadeNoise::Vectors::Avx512:
      return Avx512Pairs;
    case CShadeNoise::Vectors::Avx2:
      return Avx2Pairs;
#endif
    default:
      return PortablePairs;
  }
}

// Reading any position directly, from tables of one period of the state's lower half.
//
// Doubled, the state holds bits 15 to 30 in its upper half: the value and one bit below it. Over
// kPeriod steps the doubled state is multiplied by 1 modulo 2^16 and gets a multiple of 2^17
// added, so its lower half comes back unchanged and its upper half rises by an even number that
// depends on the lower half alone. Position n * kPeriod + q thus has the upper half high[q] + n * rise[q]
// (modulo 2^16), read from two tables made once for a picture. A value then costs a 16-bit
// multiply and an add with two loads, where following the state in lanes costs a 32-bit multiply,
// an add and the gathering of upper halves; and reading both passes of a position needs no lanes
// to be kept in step.
constexpr std::size_t kPeriod = 65536;
constexpr Jump kPeriodJump = JumpOf(kPeriod);
static_assert((kPeriodJump.a & 0xFFFF) == 1 && ((2 * kPeriodJump.c) & 0x1FFFF) == 0);
constexpr std::uint32_t kRiseMul = kPeriodJump.a >> 16;
constexpr std::uint32_t kRiseAdd = (2 * kPeriodJump.c) >> 16;

constexpr std::uint16_t RiseOf(std::uint32_t doubledLow) {
  return static_cast<std::uint16_t>(kRiseMul * doubledLow + kRiseAdd);
}

constexpr bool RisesOverAPeriod(std::uint32_t state) {
  const std::uint32_t doubled = 2 * state;
  const std::uint32_t later = 2 * kPeriodJump(state);
  return (later & 0xFFFF) == (doubled & 0xFFFF) &&
         (later >> 16) == (((doubled >> 16) + RiseOf(doubled & 0xFFFF)) & 0xFFFF) &&
         RiseOf(doubled & 0xFFFF) % 2 == 0;
}
static_assert(RisesOverAPeriod(0) && RisesOverAPeriod(0x12345678) && RisesOverAPeriod(0xFFFFFFFF));

// The upper half's lowest bit (bit 15 of the state) never changes over periods and is in no
// value, so the tables hold it cleared: the upper half is then exactly twice the value, and its
// step, value / 2047 = upper / 4094, is one 16-bit multiplication and a shift. (With that bit
// left in, no multiplier and shift give every quotient.)
constexpr BYTE StepOfDoubled(std::uint16_t doubled) {
  return static_cast<BYTE>(((doubled * kStepMultiplier) >> 16) >> 11);
}
constexpr bool StepOfDoubledIsExact() {
  for (std::uint32_t v = 0; v <= 0x7FFF; ++v)
    if (StepOfDoubled(static_cast<std::uint16_t>(2 * v)) != v / 2047) return false;
  return true;
}
static_assert(StepOfDoubledIsExact());

// Entries past the period, so that a block read that starts anywhere in the period stays in the
// tables; they are the next period's.
constexpr std::size_t kPeriodSlack = 64;

struct PeriodView {
  const std::uint16_t* high;
  const std::uint16_t* rise;
};

// Lanes of consecutive positions in their natural order.
struct NaturalLanes {
  Jump lane[kLanes];
  Jump block = JumpOf(kLanes);
  constexpr NaturalLanes() {
    for (std::size_t k = 1; k < kLanes; ++k) lane[k] = Then(lane[k - 1], Jump{kMul, kAdd});
  }
};
constexpr NaturalLanes kNatural;

// Fills the tables from the state that gives position 0's value.
CB_WIDEST_VECTORS
void FillPeriod(std::uint32_t first, std::uint16_t* __restrict high, std::uint16_t* __restrict rise) {
  std::uint32_t lanes[kLanes];
  for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = kNatural.lane[k](first);
  for (std::size_t at = 0; at < kPeriod + kPeriodSlack; at += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) {
      const std::uint32_t doubled = lanes[k] << 1;
      high[at + k] = static_cast<std::uint16_t>((doubled >> 16) & 0xFFFE);
      rise[at + k] = RiseOf(doubled & 0xFFFF);
      lanes[k] = kNatural.block(lanes[k]);
    }
  }
}
static_assert((kPeriod + kPeriodSlack) % kLanes == 0);

// A period kernel writes nCount sums, pOut[i] = step of position first + i + step of position
// first + ahead + i + offset, and the second step alone, pAhead[i], for the first and the last
// `edge` positions at least.
using PeriodKernel = void (*)(PeriodView tables, std::size_t first, std::size_t ahead, BYTE* pOut,
                              BYTE* pAhead, std::size_t nCount, std::size_t edge, BYTE offset);

// Where a kernel's blocks stand: the place in the period and the period's number.
struct PeriodCursor {
  std::size_t q;
  std::uint16_t n;
  explicit PeriodCursor(std::size_t position)
      : q(position % kPeriod), n(static_cast<std::uint16_t>(position / kPeriod)) {}
  // True when the move enters the next period. Moves are at most kPeriodSlack.
  bool Advance(std::size_t count) {
    q += count;
    if (q < kPeriod) return false;
    q -= kPeriod;
    ++n;
    return true;
  }
};

#ifdef CB_X86_KERNELS
CB_AVX2 inline __m256i PeriodSteps256(PeriodView tables, std::size_t q, __m256i n) {
  const __m256i rise = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tables.rise + q));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tables.high + q));
  const __m256i doubled = _mm256_add_epi16(_mm256_mullo_epi16(rise, n), high);
  return _mm256_srli_epi16(
      _mm256_mulhi_epu16(doubled, _mm256_set1_epi16(static_cast<short>(kStepMultiplier))), 11);
}

// 32 steps of 16 bits as bytes. Packing works within 128-bit lanes, so its quarters are put back
// in position order.
CB_AVX2 inline __m256i PackSteps256(__m256i low, __m256i high) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

// The cursors' blocks of 32 positions: their sums plus the offsets to `sums`, and the second
// block's steps alone to `seconds` unless that is null.
CB_AVX2 inline void PeriodBlock256(PeriodView tables, const PeriodCursor& a, __m256i na,
                                   const PeriodCursor& b, __m256i nb, __m256i offsets, BYTE* sums,
                                   BYTE* seconds) {
  const __m256i secondLow = PeriodSteps256(tables, b.q, nb);
  const __m256i secondHigh = PeriodSteps256(tables, b.q + 16, nb);
  if (seconds != nullptr)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(seconds), PackSteps256(secondLow, secondHigh));
  const __m256i low = _mm256_add_epi16(PeriodSteps256(tables, a.q, na), secondLow);
  const __m256i high = _mm256_add_epi16(PeriodSteps256(tables, a.q + 16, na), secondHigh);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), _mm256_add_epi8(PackSteps256(low, high), offsets));
}

CB_AVX2 void Avx2Period(PeriodView tables, std::size_t first, std::size_t ahead, BYTE* pOut, BYTE* pAhead,
                        std::size_t nCount, std::size_t edge, BYTE offset) {
  PeriodCursor a(first), b(first + ahead);
  __m256i na = _mm256_set1_epi16(static_cast<short>(a.n));
  __m256i nb = _mm256_set1_epi16(static_cast<short>(b.n));
  const __m256i offsets = _mm256_set1_epi8(static_cast<char>(offset));
  const std::size_t lastEdge = nCount - std::min(edge, nCount);  // where the last edge starts
  std::size_t done = 0;
  for (; done + 32 <= nCount; done += 32) {
    const bool atEdge = done < edge || done + 32 > lastEdge;
    PeriodBlock256(tables, a, na, b, nb, offsets, pOut + done, atEdge ? pAhead + done : nullptr);
    if (a.Advance(32)) na = _mm256_set1_epi16(static_cast<short>(a.n));
    if (b.Advance(32)) nb = _mm256_set1_epi16(static_cast<short>(b.n));
  }
  if (done < nCount) {
    alignas(32) BYTE sums[32];
    alignas(32) BYTE seconds[32];
    PeriodBlock256(tables, a, na, b, nb, offsets, sums, seconds);
    std::copy(sums, sums + (nCount - done), pOut + done);
    std::copy(seconds, seconds + (nCount - done), pAhead + done);
  }
}

#endif

// Only the AVX2 kernel reads the tables. With AVX-512, following the state in lanes measured
// faster: a value there costs half as many instructions as with AVX2, and the tables' eight bytes
// a value, read from the second-level cache, then cost more than the instructions they save.
PeriodKernel ChosenPeriodKernel() {
#ifdef CB_X86_KERNELS
  if (std::min(ProcessorVectors(), t_widestAllowed) == CShadeNoise::Vectors::Avx2) return Avx2Period;
#endif
  return nullptr;
}

// Below this many values in all, making the tables costs more than they save.
constexpr std::size_t kPeriodWorthIt = 4 * kPeriod;

// Writes pOut[i] = step of position i + offset (+ pAdd[i]) for nCount positions, where position
// 0's state is `first` and the positions follow one another as `table` says.
void GenerateSteps(std::uint32_t first, const LaneJumps& table, BYTE* pOut, std::size_t nCount,
                   const BYTE* pAdd, BYTE offset) {
  std::uint32_t lanes[kLanes];
  PlaceLanes(lanes, table, first);
  const BlockKernel kernel = ChosenKernel();
  const std::size_t blocks = nCount / kLanes;
  kernel(lanes, table.block, pOut, blocks, pAdd, offset);
  const std::size_t done = blocks * kLanes;
  if (done < nCount) {
    BYTE last[kLanes];
    kernel(lanes, table.block, last, 1, nullptr, 0);
    AddSteps(last, nCount - done, pOut + done, pAdd != nullptr ? pAdd + done : nullptr, offset);
  }
}

// Recovers the low 31 bits of the state that produced `values` (successive results of rand), or
// reports that no single state of the Microsoft generator explains them. The first value gives
// bits 16 to 30 of the first state; of its low 16 bits, only those whose product with the
// multiplier carries the right amount into bits 16 to 30 of the next state fit the second value,
// and the carry grows by 3 or 4 per unit, so at most one low half fits each possible carry.
bool RecoverState(const int (&values)[4], std::uint32_t& stateAfterFirst) {
  const std::uint32_t high = static_cast<std::uint32_t>(values[0]);
  const std::uint32_t wantedCarry = (static_cast<std::uint32_t>(values[1]) - kMul * high) & 0x7FFF;
  auto carryOf = [](std::uint64_t low) { return (kMul * low + kAdd) >> 16; };
  const std::uint64_t largestCarry = carryOf(0xFFFF);

  int found = 0;
  for (std::uint64_t carry = wantedCarry; carry <= largestCarry; carry += 0x8000) {
    const std::uint64_t target = carry << 16;
    const std::uint64_t low = target <= kAdd ? 0 : (target - kAdd + kMul - 1) / kMul;
    if (low > 0xFFFF || carryOf(low) != carry) continue;
    std::uint32_t state = (high << 16) | static_cast<std::uint32_t>(low);
    const std::uint32_t candidate = state;
    bool fits = true;
    for (int k = 1; k < 4 && fits; ++k) {
      state = Step(state);
      fits = ValueOf(state) == values[k];
    }
    if (fits) {
      stateAfterFirst = candidate;
      ++found;
    }
  }
  return found == 1;
}

thread_local bool t_bFollowingAllowed = true;

}  // namespace

// A reader of consecutive positions that keeps its lanes between reads, so that reading a row
// where the last one ended costs no set-up: whole blocks go straight to the caller, and the
// block that a read ends inside is kept for the next read.
struct CShadeNoise::Reader {
  std::uint32_t lanes[kLanes];  // by slot: the states of the kLanes positions after the kept steps
  BYTE kept[kLanes];            // steps generated but not yet handed out: kept[keptFirst..kLanes)
  std::size_t keptFirst = kLanes;
  std::size_t position = 0;  // the position of the next step handed out
  bool placed = false;

  bool Continues(std::size_t at) const { return placed && at == position; }

  void Place(std::size_t at, std::uint32_t stateBefore) {
    PlaceLanes(lanes, kConsecutive, Step(stateBefore));
    keptFirst = kLanes;
    position = at;
    placed = true;
  }

  // Two readers whose steps were generated alike (the same number kept) read on together: pOut
  // gets the sums of their steps plus offset, pSecond the second reader's steps.
  static bool InStep(const Reader& first, const Reader& second) {
    return first.keptFirst == second.keptFirst;
  }

  static void ReadPair(Reader& first, Reader& second, BYTE* pOut, BYTE* pSecond, std::size_t nCount,
                       BYTE offset) {
    first.position += nCount;
    second.position += nCount;
    const std::size_t fromKept = std::min(nCount, kLanes - first.keptFirst);
    CombineKept(first, second, fromKept, pOut, pSecond, offset);
    pOut += fromKept;
    pSecond += fromKept;
    nCount -= fromKept;

    const std::size_t blocks = nCount / kLanes;
    if (blocks > 0)
      ChosenPairKernel()(first.lanes, second.lanes, kConsecutive.block, pOut, pSecond, blocks, offset);
    pOut += blocks * kLanes;
    pSecond += blocks * kLanes;
    nCount -= blocks * kLanes;

    if (nCount > 0) {
      const BlockKernel kernel = ChosenKernel();
      kernel(first.lanes, kConsecutive.block, first.kept, 1, nullptr, 0);
      kernel(second.lanes, kConsecutive.block, second.kept, 1, nullptr, 0);
      first.keptFirst = second.keptFirst = 0;
      CombineKept(first, second, nCount, pOut, pSecond, offset);
    }
  }

  void Read(BYTE* pOut, std::size_t nCount, const BYTE* pAdd, BYTE offset) {
    position += nCount;
    const std::size_t fromKept = std::min(nCount, kLanes - keptFirst);
    AddSteps(kept + keptFirst, fromKept, pOut, pAdd, offset);
    keptFirst += fromKept;
    Advance(pOut, pAdd, fromKept);
    nCount -= fromKept;

    const BlockKernel kernel = ChosenKernel();
    const std::size_t blocks = nCount / kLanes;
    if (blocks > 0) kernel(lanes, kConsecutive.block, pOut, blocks, pAdd, offset);
    Advance(pOut, pAdd, blocks * kLanes);
    nCount -= blocks * kLanes;

    if (nCount > 0) {
      kernel(lanes, kConsecutive.block, kept, 1, nullptr, 0);
      AddSteps(kept, nCount, pOut, pAdd, offset);
      keptFirst = nCount;
    }
  }

 private:
  // Hands out the next n kept steps of both readers. Rows that end inside a block hand out up to
  // a block's worth here twice per row, so the loop is kept free of aliasing for the compiler to
  // vectorise.
  static void CombineKept(Reader& first, Reader& second, std::size_t n, BYTE* __restrict pOut,
                          BYTE* __restrict pSecond, BYTE offset) {
    const BYTE* __restrict kept = first.kept + first.keptFirst;
    const BYTE* __restrict ahead = second.kept + second.keptFirst;
    for (std::size_t i = 0; i < n; ++i) {
      pSecond[i] = ahead[i];
      pOut[i] = static_cast<BYTE>(kept[i] + ahead[i] + offset);
    }
    first.keptFirst += n;
    second.keptFirst += n;
  }

  static void Advance(BYTE*& pOut, const BYTE*& pAdd, std::size_t n) {
    pOut += n;
    if (pAdd != nullptr) pAdd += n;
  }
};

struct CShadeNoise::LaneTable : LaneJumps {
  std::size_t stride = 0;
};

struct CShadeNoise::Period {
  std::uint16_t high[kPeriod + kPeriodSlack];
  std::uint16_t rise[kPeriod + kPeriodSlack];

  PeriodView View() const { return {high, rise}; }

  // The tables of a picture are large; each thread keeps the last ones let go for the next
  // picture, so that their memory is not handed back and faulted in again every time.
  static std::unique_ptr<Period>& Spare() {
    thread_local std::unique_ptr<Period> spare;
    return spare;
  }
};

void CShadeNoise::SetFollowingAllowed(bool bAllowed) { t_bFollowingAllowed = bAllowed; }

void CShadeNoise::SetWidestVectors(Vectors widest) { t_widestAllowed = widest; }

CShadeNoise::CShadeNoise(std::size_t nTotal) : m_nTotal(nTotal) {
  if (nTotal >= kProbes) Recognise();
}

CShadeNoise::~CShadeNoise() {
  // The runtime's generator is at the fourth probe; move it to where the values handed out here
  // leave the sequence. Its bit 31 may differ from a one-by-one run, which no value ever shows.
  if (m_bFollowing) srand(StateAfter(m_nPosition));
  if (m_pPeriod) Period::Spare() = std::move(m_pPeriod);
}

const CShadeNoise::Period* CShadeNoise::PeriodTables() {
  if (ChosenPeriodKernel() == nullptr) return nullptr;
  if (!m_pPeriod && m_bFollowing && m_nTotal >= kPeriodWorthIt) {
    m_pPeriod = std::move(Period::Spare());
    if (!m_pPeriod) m_pPeriod.reset(new Period);  // left unset: every entry is written next
    FillPeriod(Step(m_nOrigin), m_pPeriod->high, m_pPeriod->rise);
  }
  return m_pPeriod.get();
}

std::uint32_t CShadeNoise::StateAfter(std::size_t nValues) const { return JumpOf(nValues)(m_nOrigin); }

void CShadeNoise::Recognise() {
  for (int& probe : m_Probes) probe = rand();
  std::uint32_t stateAfterFirst = 0;
  if (t_bFollowingAllowed && RecoverState(m_Probes, stateAfterFirst)) {
    m_bFollowing = true;
    m_nOrigin = StepBack(stateAfterFirst);  // before the first probe: the probes are drawn again
    m_pReader = std::make_unique<Reader>();
    m_pPeekReader = std::make_unique<Reader>();
  } else {
    m_nProbesLeft = kProbes;
  }
}

int CShadeNoise::Next() {
  if (m_bFollowing) {
    m_nNextState = Step(m_bNextState ? m_nNextState : StateAfter(m_nPosition));
    m_bNextState = true;
    ++m_nPosition;
    return ValueOf(m_nNextState);
  }
  if (m_nProbesLeft > 0) {
    --m_nProbesLeft;
    return m_Probes[m_nNextProbe++];
  }
  return rand();
}

const CShadeNoise::LaneTable& CShadeNoise::TableFor(std::size_t nStride) {
  if (!m_pStrideTable) m_pStrideTable = std::make_unique<LaneTable>();
  if (m_pStrideTable->stride != nStride) {
    FillLaneJumps(*m_pStrideTable, nStride);
    m_pStrideTable->stride = nStride;
  }
  return *m_pStrideTable;
}

void CShadeNoise::DrawSteps(BYTE* pOut, std::size_t nCount, const BYTE* pAdd, BYTE nOffset) {
  if (m_bFollowing) {
    if (!m_pReader->Continues(m_nPosition)) m_pReader->Place(m_nPosition, StateAfter(m_nPosition));
    m_pReader->Read(pOut, nCount, pAdd, nOffset);
    m_nPosition += nCount;
    m_bNextState = false;
    return;
  }
  for (std::size_t i = 0; i < nCount; ++i)
    pOut[i] = static_cast<BYTE>(Next() / 2047 + nOffset + (pAdd != nullptr ? pAdd[i] : 0));
}

bool CShadeNoise::DrawStepSums(BYTE* pOut, BYTE* pAhead, std::size_t nCount, std::size_t nAhead, BYTE nOffset,
                               std::size_t nAheadEdge) {
  if (!m_bFollowing) return false;
  if (const Period* period = PeriodTables()) {
    ChosenPeriodKernel()(period->View(), m_nPosition, nAhead, pOut, pAhead, nCount, nAheadEdge, nOffset);
    m_nPosition += nCount;
    m_bNextState = false;
    return true;
  }
  const std::size_t ahead = m_nPosition + nAhead;
  const bool continuing = m_pReader->Continues(m_nPosition) && m_pPeekReader->Continues(ahead);
  if (!continuing) {
    m_pReader->Place(m_nPosition, StateAfter(m_nPosition));
    m_pPeekReader->Place(ahead, StateAfter(ahead));
  }
  if (Reader::InStep(*m_pReader, *m_pPeekReader)) {
    Reader::ReadPair(*m_pReader, *m_pPeekReader, pOut, pAhead, nCount, nOffset);
  } else {
    m_pPeekReader->Read(pAhead, nCount, nullptr, 0);
    m_pReader->Read(pOut, nCount, pAhead, nOffset);
  }
  m_nPosition += nCount;
  m_bNextState = false;
  return true;
}

bool CShadeNoise::PeekSteps(std::size_t nFirst, std::size_t nStride, BYTE* pOut, std::size_t nCount,
                            const BYTE* pAdd, BYTE nOffset) {
  if (!m_bFollowing) return false;
  if (nStride == 1) {
    if (!m_pPeekReader->Continues(nFirst)) m_pPeekReader->Place(nFirst, StateAfter(nFirst));
    m_pPeekReader->Read(pOut, nCount, pAdd, nOffset);
  } else {
    GenerateSteps(StateAfter(nFirst + 1), TableFor(nStride), pOut, nCount, pAdd, nOffset);
  }
  return true;
}

void CShadeNoise::Skip(std::size_t nCount) {
  if (m_bFollowing) {
    m_nPosition += nCount;
    m_bNextState = false;
    return;
  }
  for (std::size_t i = 0; i < nCount; ++i) Next();
}
