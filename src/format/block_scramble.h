#pragma once

// The byte loops over whole blocks: scrambling a source's block while
// looking for the bytes the body cannot carry, and unscrambling a body. They
// are where the runs spend their own time, so they live apart and are built
// for speed; what the bytes mean is the cipher file's business.

#include <cstddef>

// What a block's scramble met besides bytes the body carries.
struct BlockFindings {
  bool uncarryable = false;  // a byte whose scrambled value reads back as CR, LF or 26
  bool endMark = false;      // a byte 26
};

// Scrambles every byte but CR and LF in place and, in the same pass, looks
// for the bytes a writer must stop at. It takes the widest of the ways below
// that the processor runs.
BlockFindings ScrambleBlock(unsigned char* bytes, std::size_t size);
// The same, and the scrambled bytes are moved on by `shift` bytes in the same
// pass: the `size` bytes from `bytes` on land from `bytes + shift` on, so the
// buffer holds `size + shift` bytes. A writer whose reads and writes stand a
// header apart saves a pass over each block with it.
BlockFindings ScrambleMovingOn(unsigned char* bytes, std::size_t size, std::size_t shift);

// The ways of scrambling a block, which differ in the instructions they use
// and in nothing else: every way must give what EachByte gives.
enum class ScrambleWay {
  EachByte,  // a loop over the bytes, on every processor
  Avx2,      // class tables looked up 32 bytes at a time
  Avx512,    // the same, 64 bytes at a time
};
bool ProcessorRuns(ScrambleWay way);
// ScrambleMovingOn in the way given, which must be one the processor runs.
BlockFindings ScrambleBlockBy(ScrambleWay way, unsigned char* bytes, std::size_t size,
                              std::size_t shift = 0);

// Unscrambles every byte but CR and LF in place.
void UnscrambleBody(unsigned char* bytes, std::size_t size);

// Whether none of the bytes is one the body cannot carry.
bool AllCarryable(const unsigned char* bytes, std::size_t size);
