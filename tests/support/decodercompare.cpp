/*
 * Runs two decoders over the same bytes and compares what comes out: DecodeWith copies a decoder's
 * result into a value of its own, and ExpectSameDecoding checks two such values field by field.
 */
#include "support/decodercompare.h"

#include <gtest/gtest.h>

namespace orvani::test {

TDecodeOutcome DecodeWith(TPictureDecoder decode, const std::vector<uint8_t>& file) {
  TDecodedPicture picture;
  TDecodeOutcome outcome;
  outcome.Error = decode(file.data(), file.size(), picture);
  // After an error the other fields keep their zero defaults, so two decoders refusing a file with
  // the same code compare equal, whatever they left in picture.
  if (outcome.Error == kPicErrNone) {
    outcome.Width = picture.Pixels.Width;
    outcome.Height = picture.Pixels.Height;
    outcome.HasAlpha = picture.HasAlpha;
    outcome.Pixels.assign(picture.Pixels.Pixels.begin(), picture.Pixels.Pixels.end());
  }
  return outcome;
}

void ExpectSameDecoding(TPictureDecoder ours, TPictureDecoder reference,
                        const std::vector<uint8_t>& file) {
  const TDecodeOutcome own = DecodeWith(ours, file);
  const TDecodeOutcome theirs = DecodeWith(reference, file);
  ASSERT_EQ(own.Error, theirs.Error);
  EXPECT_EQ(own.Width, theirs.Width);
  EXPECT_EQ(own.Height, theirs.Height);
  EXPECT_EQ(own.HasAlpha, theirs.HasAlpha);
  // The loop indexes both vectors by own's length, so a difference in size has to end the function
  // here.
  ASSERT_EQ(own.Pixels.size(), theirs.Pixels.size());
  for (size_t i = 0; i < own.Pixels.size(); ++i) {
    ASSERT_EQ(own.Pixels[i], theirs.Pixels[i]) << "pixel " << i;
  }
}

} // namespace orvani::test
