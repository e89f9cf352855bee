// ByteRun1 packing: what it writes for runs and literals at their limits, and that every input
// unpacks to itself within the promised bound.
#include "platform/pictures/byterun1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orvani {
namespace {

// Packs into a buffer 16 bytes larger than the bound and filled with 0xEE, so that a write past
// the returned length shows up as a changed byte. The filler is cut off before returning.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out(ByteRun1Bound(data.size()) + 16, 0xEE);
  const size_t length = PackByteRun1(data.data(), data.size(), out.data());
  EXPECT_LE(length, ByteRun1Bound(data.size()));
  for (size_t i = length; i < out.size(); ++i) {
    EXPECT_EQ(out[i], 0xEE) << "written past its length at " << i;
  }
  out.resize(length);
  return out;
}

// The reading side as the format defines it; fails the test on a malformed stream.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> out;
  // No step in the loop head: each control byte moves i past itself and past the bytes it governs.
  for (size_t i = 0; i < packed.size();) {
    const int control = static_cast<int8_t>(packed[i++]);
    if (control >= 0) {
      EXPECT_LE(i + control + 1, packed.size()) << "literals beyond the end";
      // The second condition keeps a stream cut short from being read past its end; the
      // expectation above has already recorded the failure.
      for (int k = 0; k <= control && i < packed.size(); ++k) {
        out.push_back(packed[i++]);
      }
    } else {
      EXPECT_NE(control, -128) << "no-op control byte written";
      EXPECT_LT(i, packed.size()) << "run without its byte";
      if (i < packed.size()) {
        // A negative control byte n stands for 1 - n copies: 0xFE is -2 and gives 3, 0x81 is -127
        // and gives 128, the longest run.
        out.insert(out.end(), static_cast<size_t>(1 - control), packed[i++]);
      }
    }
  }
  return out;
}

TEST(ByteRun1, RunsAndLiteralsAtTheirLimits) {
  using Bytes = std::vector<uint8_t>;
  struct TCase {
    const char* Name;
    Bytes Input;
    Bytes Packed;
  };
  // Builds 0 to 128, all different, and the packed form expected for it: 127, the bytes 0 to 127,
  // then 0 and 128.
  Bytes literals129, packed129;
  packed129.push_back(127); // 128 literals
  for (int i = 0; i < 129; ++i) {
    literals129.push_back(static_cast<uint8_t>(i));
    if (i == 128) {
      packed129.push_back(0); // then one
    }
    packed129.push_back(static_cast<uint8_t>(i));
  }
  // A run starts at three equal bytes. What is left after a full run of 128 follows the same rule:
  // one or two bytes become literals, three become a second run.
  for (const TCase& c : {
           TCase{"empty", {}, {}},
           TCase{"one byte", {7}, {0, 7}},
           TCase{"two equal stay literal", {7, 7}, {1, 7, 7}},
           TCase{"three equal make a run", {7, 7, 7}, {0xFE, 7}},
           TCase{"literals then a run", {1, 2, 5, 5, 5, 5}, {1, 1, 2, 0xFD, 5}},
           TCase{"128 equal in one run", Bytes(128, 9), {0x81, 9}},
           TCase{"129 equal: a run and a literal", Bytes(129, 9), {0x81, 9, 0, 9}},
           TCase{"130 equal: a run and two literals", Bytes(130, 9), {0x81, 9, 1, 9, 9}},
           TCase{"131 equal: two runs", Bytes(131, 9), {0x81, 9, 0xFE, 9}},
           TCase{"129 literals in two", literals129, packed129},
       }) {
    EXPECT_EQ(Pack(c.Input), c.Packed) << c.Name;
  }
}

TEST(ByteRun1, EveryInputUnpacksToItself) {
  // The fixed seed makes each test run see the same data.
  uint32_t state = 99;
  for (size_t size : {1u, 2u, 3u, 17u, 127u, 128u, 129u, 255u, 256u, 1000u, 4099u}) {
    for (int kind = 0; kind < 3; ++kind) {
      // random bytes, short runs of four values, runs of 150
      std::vector<uint8_t> data(size);
      for (size_t i = 0; i < size; ++i) {
        // Wraps modulo 2^32. The bytes are taken from the top of the state because the low bits of
        // such a generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        data[i] = static_cast<uint8_t>(kind == 0   ? state >> 24
                                       : kind == 1 ? state >> 30
                                                   : i / 150 % 2);
      }
      EXPECT_EQ(Unpack(Pack(data)), data) << size << " bytes, kind " << kind;
    }
  }
}

} // namespace
} // namespace orvani
