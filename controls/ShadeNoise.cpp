#include "controls/ShadeNoise.h"

#include <algorithm>

#include "platform/win32/crt/crt.h"

namespace {

// The Microsoft runtime's rand: state = state * 214013 + 2531011 (mod 2^32), and each value is
// bits 16 to 30 of the new state. Bit 31 never reaches a value nor any lower bit, so the
// generator is fully known from the low 31 bits of its state.
constexpr std::uint32_t kMul = 214013u;
constexpr std::uint32_t kAdd = 2531011u;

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
// equals v / 2047. It stays within 16 bits, so vector code handles twice as many values per
// operation as with 32-bit arithmetic. `high` is the state's upper half.
constexpr BYTE StepOfHigh(std::uint16_t high) {
  const std::uint16_t value = high & 0x7FFF;
  return static_cast<BYTE>(static_cast<std::uint16_t>(value + (value >> 11) + 1) >> 11);
}
constexpr BYTE StepOf(std::uint32_t state) { return StepOfHigh(static_cast<std::uint16_t>(state >> 16)); }

constexpr bool StepOfIsExact() {
  for (std::uint32_t v = 0; v <= 0x7FFF; ++v)
    if (StepOf(v << 16) != v / 2047 || StepOf((v << 16) | 0x8000FFFFu) != v / 2047) return false;
  return true;
}
static_assert(StepOfIsExact());

// The bulk generator runs kLanes positions of the sequence side by side, each moving kLanes
// positions at a time, which the compiler turns into vector arithmetic. Lane k starts `lane[k]`
// after the first position; `block` moves a lane on by kLanes positions.
constexpr std::size_t kLanes = 64;

struct LaneJumps {
  Jump lane[kLanes];
  Jump block;
};

// Lanes for positions `stride` apart: lane k is k strides on, a block kLanes strides.
constexpr void FillLaneJumps(LaneJumps& table, std::size_t stride) {
  const Jump one = JumpOf(stride);
  table.lane[0] = Jump{};
  for (std::size_t k = 1; k < kLanes; ++k) table.lane[k] = Then(table.lane[k - 1], one);
  table.block = Then(table.lane[kLanes - 1], one);
}

struct ConsecutiveLanes : LaneJumps {
  constexpr ConsecutiveLanes() : LaneJumps{} { FillLaneJumps(*this, 1); }
};
constexpr ConsecutiveLanes kConsecutive;

// Where the compiler can, the hot loop is built for several instruction sets and the widest one
// the processor has is chosen when the program starts.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define CB_WIDEST_VECTORS __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
#endif
#ifndef CB_WIDEST_VECTORS
#define CB_WIDEST_VECTORS
#endif

// Writes one block: pOut[k] = step of lane k + offset (+ pAdd[k]). The upper halves are taken
// out first so that the step is worked out on 16-bit values.
inline void WriteBlock(const std::uint32_t* lanes, BYTE* __restrict pOut, const BYTE* __restrict pAdd,
                       BYTE offset) {
  std::uint16_t high[kLanes];
  for (std::size_t k = 0; k < kLanes; ++k) high[k] = static_cast<std::uint16_t>(lanes[k] >> 16);
  BYTE steps[kLanes];
  for (std::size_t k = 0; k < kLanes; ++k) steps[k] = StepOfHigh(high[k]);
  if (pAdd != nullptr) {
    for (std::size_t k = 0; k < kLanes; ++k) pOut[k] = static_cast<BYTE>(steps[k] + offset + pAdd[k]);
  } else {
    for (std::size_t k = 0; k < kLanes; ++k) pOut[k] = static_cast<BYTE>(steps[k] + offset);
  }
}

// Writes pOut[i] = step of position i + offset (+ pAdd[i]), where position 0's state is `first`
// and the positions follow one another as `table` says.
CB_WIDEST_VECTORS
void GenerateSteps(std::uint32_t first, const LaneJumps& table, BYTE* __restrict pOut, std::size_t nCount,
                   const BYTE* __restrict pAdd, BYTE offset) {
  std::uint32_t lanes[kLanes];
  for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = table.lane[k](first);
  std::size_t i = 0;
  for (; i + kLanes <= nCount; i += kLanes) {
    WriteBlock(lanes, pOut + i, pAdd != nullptr ? pAdd + i : nullptr, offset);
    for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = table.block(lanes[k]);
  }
  for (std::size_t k = 0; i + k < nCount; ++k)
    pOut[i + k] = static_cast<BYTE>(StepOf(lanes[k]) + offset + (pAdd != nullptr ? pAdd[i + k] : 0));
}

// Writes nBlocks * kLanes steps of consecutive positions as pOut[i] = step + offset (+ pAdd[i]),
// lane k holding the state of position k, and leaves the lanes at the positions that follow.
CB_WIDEST_VECTORS
void GenerateBlocks(std::uint32_t* __restrict lanes, BYTE* __restrict pOut, std::size_t nBlocks,
                    const BYTE* __restrict pAdd, BYTE offset) {
  std::uint32_t local[kLanes];
  for (std::size_t k = 0; k < kLanes; ++k) local[k] = lanes[k];
  for (std::size_t b = 0; b < nBlocks; ++b) {
    WriteBlock(local, pOut + b * kLanes, pAdd != nullptr ? pAdd + b * kLanes : nullptr, offset);
    for (std::size_t k = 0; k < kLanes; ++k) local[k] = kConsecutive.block(local[k]);
  }
  for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = local[k];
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
  std::uint32_t lanes[kLanes];  // the states of the kLanes positions after the kept steps
  BYTE kept[kLanes];            // steps generated but not yet handed out: kept[keptFirst..kLanes)
  std::size_t keptFirst = kLanes;
  std::size_t position = 0;  // the position of the next step handed out
  bool placed = false;

  bool Continues(std::size_t at) const { return placed && at == position; }

  void Place(std::size_t at, std::uint32_t stateBefore) {
    const std::uint32_t state = Step(stateBefore);
    for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = kConsecutive.lane[k](state);
    keptFirst = kLanes;
    position = at;
    placed = true;
  }

  void Read(BYTE* pOut, std::size_t nCount, const BYTE* pAdd, BYTE offset) {
    position += nCount;
    const std::size_t fromKept = std::min(nCount, kLanes - keptFirst);
    Hand(kept + keptFirst, fromKept, pOut, pAdd, offset);
    keptFirst += fromKept;
    nCount -= fromKept;

    const std::size_t blocks = nCount / kLanes;
    GenerateBlocks(lanes, pOut, blocks, pAdd, offset);
    const std::size_t done = blocks * kLanes;
    pOut += done;
    if (pAdd != nullptr) pAdd += done;
    nCount -= done;

    if (nCount > 0) {
      GenerateBlocks(lanes, kept, 1, nullptr, 0);
      Hand(kept, nCount, pOut, pAdd, offset);
      keptFirst = nCount;
    }
  }

 private:
  // Writes out kept steps; advances pOut and pAdd past them.
  static void Hand(const BYTE* steps, std::size_t n, BYTE*& pOut, const BYTE*& pAdd, BYTE offset) {
    if (pAdd != nullptr) {
      for (std::size_t i = 0; i < n; ++i) pOut[i] = static_cast<BYTE>(steps[i] + offset + pAdd[i]);
      pAdd += n;
    } else {
      for (std::size_t i = 0; i < n; ++i) pOut[i] = static_cast<BYTE>(steps[i] + offset);
    }
    pOut += n;
  }
};

struct CShadeNoise::LaneTable : LaneJumps {
  std::size_t stride = 0;
};

void CShadeNoise::SetFollowingAllowed(bool bAllowed) { t_bFollowingAllowed = bAllowed; }

CShadeNoise::CShadeNoise(std::size_t nTotal) {
  if (nTotal >= kProbes) Recognise();
}

CShadeNoise::~CShadeNoise() {
  // The runtime's generator is at the fourth probe; move it to where the values handed out here
  // leave the sequence. Its bit 31 may differ from a one-by-one run, which no value ever shows.
  if (m_bFollowing) srand(StateAfter(m_nPosition));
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
