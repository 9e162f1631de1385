// CShadeNoise: the shade generator's noise, drawn from the runtime's rand many values at a time.
//
// Every shaded pixel takes one or two values of rand, in a fixed order, so a full-screen picture
// needs millions of them. Calling rand once per pixel would cost far more than the picture
// itself, so this class follows the runtime's generator instead: it draws four values through rand,
// recognises in them the Microsoft runtime's linear congruential generator and recovers its state,
// produces the following values in bulk, and finally puts the runtime's generator back exactly
// where drawing the same values one by one would have left it. Callers see the very sequence that
// rand would have given them, in the same order. Should rand not be that generator, every value is
// simply drawn through rand, one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/mfc.h"

class CShadeNoise {
 public:
  // nTotal: how many values the caller will draw in all (with DrawSteps, Next and Skip). The generator
  // is only followed when there are at least as many as it takes to recognise it.
  explicit CShadeNoise(std::size_t nTotal);
  // Hands the sequence back to the runtime, positioned after the last value drawn here.
  ~CShadeNoise();

  CShadeNoise(const CShadeNoise&) = delete;
  CShadeNoise& operator=(const CShadeNoise&) = delete;

  // Positions count the values this object hands out, from 0.

  // The next value of rand (0 to 32767).
  int Next();
  // The next nCount values, each reduced to the step of the shade noise, rand() / 2047 (0 to 16),
  // and written as pOut[i] = step + nOffset + pAdd[i] (pAdd may be null: no addend; it must not
  // overlap pOut). Sums wrap at 256; callers keep them within a byte.
  void DrawSteps(BYTE* pOut, std::size_t nCount, const BYTE* pAdd = nullptr, BYTE nOffset = 0);
  // Moves past nCount values as if they had been drawn.
  void Skip(std::size_t nCount);

  // Values anywhere in the sequence, without moving the current position: steps of the values at
  // positions nFirst, nFirst + nStride, nFirst + 2 nStride, ..., written as DrawSteps writes
  // them. Reading on from where the previous read of stride 1 ended is as cheap as DrawSteps.
  // False, and nothing written, when the generator is not being followed (values beyond the
  // runtime's position then cannot be known).
  bool PeekSteps(std::size_t nFirst, std::size_t nStride, BYTE* pOut, std::size_t nCount,
                 const BYTE* pAdd = nullptr, BYTE nOffset = 0);

  // Two values per position at once, as a style that draws two passes over the picture needs them:
  // the next nCount values' steps, each added to the step of the value nAhead positions further
  // on, pOut[i] = step(i) + step(nAhead + i) + nOffset, with the further steps alone in
  // pAhead[i] for the first and the last nAheadEdge positions at least (the others may be left as
  // they were). Moves on by nCount, as DrawSteps does; the further values stay where they are.
  // False, and nothing written, when the generator is not being followed.
  bool DrawStepSums(BYTE* pOut, BYTE* pAhead, std::size_t nCount, std::size_t nAhead, BYTE nOffset = 0,
                    std::size_t nAheadEdge = kEveryPosition);
  static constexpr std::size_t kEveryPosition = static_cast<std::size_t>(-1);

  // True while the runtime's generator is followed rather than called once per value.
  bool IsFollowing() const { return m_bFollowing; }

  // Turns following off in this thread so that every value goes through rand, for checking that
  // both ways give the same pictures.
  static void SetFollowingAllowed(bool bAllowed);

  // The instruction sets that values are generated in bulk with, narrowest first. The widest one
  // the processor has is used.
  enum class Vectors { Portable, Avx2, Avx512 };
  // Limits the instruction sets used in this thread to `widest`, for checking that every one the
  // processor has gives the same values.
  static void SetWidestVectors(Vectors widest);

 private:
  static constexpr int kProbes = 4;
  struct Reader;
  struct LaneTable;
  struct Period;

  // The tables that read any position directly, made on first use when there are enough values
  // to repay them; null otherwise.
  const Period* PeriodTables();

  void Recognise();
  std::uint32_t StateAfter(std::size_t nValues) const;  // while following
  const LaneTable& TableFor(std::size_t nStride);

  bool m_bFollowing = false;
  std::uint32_t m_nOrigin = 0;     // while following: the generator's state before position 0
  std::size_t m_nPosition = 0;     // while following: the position of the next value
  std::uint32_t m_nNextState = 0;  // the state after m_nPosition - 1, when m_bNextState is set
  bool m_bNextState = false;
  std::unique_ptr<Reader> m_pReader;          // the current position's steps, drawn in bulk
  std::unique_ptr<Reader> m_pPeekReader;      // steps read ahead with PeekSteps
  std::unique_ptr<LaneTable> m_pStrideTable;  // the last stride other than 1 peeked at
  std::unique_ptr<Period> m_pPeriod;
  std::size_t m_nTotal = 0;
  int m_Probes[kProbes] = {};  // values drawn to recognise the generator, not yet handed out
  int m_nProbesLeft = 0;
  int m_nNextProbe = 0;
};
