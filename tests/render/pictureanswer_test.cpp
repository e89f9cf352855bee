// The answers to picture GETs: the ETag rule, 304 for the picture the client has, a delta only for
// a client that takes them and names a picture it was sent, and the whole picture otherwise; the
// same with the page answer, where the whole picture is left to its GET.
#include "render/pictureanswer.h"

#include <gtest/gtest.h>

#include "protocol/linkspeed.h"
#include "protocol/picturedelta.h"

namespace orvani::render {
namespace {

TEST(PictureTag, ComesFromTheBytesAlone) {
  const std::string a = PictureTag("picture one");
  EXPECT_EQ(a, PictureTag(std::string("picture one")));
  EXPECT_NE(a, PictureTag("picture one "));
  EXPECT_NE(PictureTag(""), PictureTag(std::string(1, '\0')));
  ASSERT_EQ(a.size(), 34u); // a quoted 128-bit digest
  EXPECT_EQ(a.front(), '"');
  EXPECT_EQ(a.back(), '"');
}

TEST(PictureTag, IfNoneMatchNamesTheTagInAnyListForm) {
  const std::string tag = "\"0123abcd\"";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"\"0123abcd\"", true},
      {"W/\"0123abcd\"", true},
      {"*", true},
      {" \"x\", \"0123abcd\" ", true},
      {"\"x\",W/\"0123abcd\"", true},
      {"\"0123abcd", false},
      {"0123abcd", false},
      {"\"0123abcde\"", false},
      {"\"x\"", false},
      {"", false},
      {",", false},
  };
  for (const auto& [header, names] : cases) {
    EXPECT_EQ(IfNoneMatchNames(header, tag), names) << header;
  }
}

std::string Header(const TPictureReply& reply, const std::string& name) {
  for (const auto& [n, v] : reply.Headers) {
    if (n == name) {
      return v;
    }
  }
  return "";
}

// A 256 x 256 PNG page, with an optional dark square.
std::string Png(int squareAt) {
  TRgbPicture p;
  p.Width = 256;
  p.Height = 256;
  p.Rgb.assign(256 * 256 * 3, 240);
  for (int y = 0; y < 256; y += 5) {
    for (int x = 0; x < 256; ++x) {
      p.Rgb[(y * 256 + x) * 3] = static_cast<uint8_t>(x * 7 + y);
    }
  }
  if (squareAt >= 0) {
    for (int y = squareAt; y < squareAt + 6; ++y) {
      for (int x = 30; x < 36; ++x) {
        p.Rgb[(y * 256 + x) * 3 + 1] = 0;
      }
    }
  }
  return EncodePicture(p, TPictureKind::Png, 0);
}

TEST(SentPictures, AnswersWholeThen304ThenDeltaOnlyWhenAskedAndKnown) {
  TSentPictures sent;
  const std::string first = Png(-1);
  const std::string second = Png(10);

  TPictureReply whole = sent.Answer("a", first, "image/png", "", false);
  EXPECT_EQ(whole.Status, 200);
  EXPECT_EQ(whole.Body, first);
  EXPECT_EQ(whole.MimeType, "image/png");
  const std::string tag = Header(whole, "ETag");
  EXPECT_EQ(tag, PictureTag(first));
  EXPECT_EQ(Header(whole, kDeltaHeader), "1"); // the server's sign that it makes deltas
  EXPECT_EQ(Header(whole, kLinkHeader), "1");  // and that it takes the link speed

  TPictureReply same = sent.Answer("a", first, "image/png", tag, true);
  EXPECT_EQ(same.Status, 304);
  EXPECT_TRUE(same.Body.empty());
  EXPECT_EQ(Header(same, "ETag"), tag);

  // A client that did not say it takes deltas gets the whole picture.
  TPictureReply plain = sent.Answer("a", second, "image/png", tag, false);
  EXPECT_EQ(plain.Status, 200);
  EXPECT_EQ(plain.Body, second);

  // One that did, naming a picture it was sent, gets the change.
  TPictureReply delta = sent.Answer("a", second, "image/png", tag, true);
  EXPECT_EQ(delta.Status, 200);
  EXPECT_EQ(delta.MimeType, kDeltaMimeType);
  TPictureDelta read;
  std::string error;
  ASSERT_TRUE(ReadPictureDelta(delta.Body, read, error)) << error;
  EXPECT_EQ(read.BaseTag, tag);
  EXPECT_EQ(read.NewTag, PictureTag(second));
  EXPECT_LT(delta.Body.size(), second.size());
}

TEST(SentPictures, NamesItWasNeverSentOrAnotherClientsGetTheWholePicture) {
  TSentPictures sent;
  const std::string first = Png(-1);
  const std::string tag = Header(sent.Answer("a", first, "image/png", "", true), "ETag");
  const std::string second = Png(20);
  for (const auto& [client, ifNoneMatch] : std::vector<std::pair<std::string, std::string>>{
           {"a", "\"0000\""}, {"b", tag}, {"a", tag + ", \"0000\""}, {"a", "garbage"}}) {
    TPictureReply reply = sent.Answer(client, second, "image/png", ifNoneMatch, true);
    EXPECT_EQ(reply.Status, 200) << client << " " << ifNoneMatch;
    EXPECT_EQ(reply.Body, second) << client << " " << ifNoneMatch;
  }
}

TEST(SentPictures, WithThePageAnswerOnlyAnUnchangedPictureOrADeltaIsGiven) {
  TSentPictures sent;
  const std::string first = Png(-1);
  const std::string tag = Header(sent.Answer("a", first, "image/png", "", true), "ETag");
  EXPECT_FALSE(sent.Inline("a", first, "image/png", "")) << "the client named no picture";
  EXPECT_FALSE(sent.Inline("a", first, "image/png", "*"));

  const auto same = sent.Inline("a", first, "image/png", tag);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->Header, "304 " + tag);
  EXPECT_TRUE(same->Body.empty());

  const std::string second = Png(10);
  const std::string secondTag = PictureTag(second);
  const auto delta = sent.Inline("a", second, "image/png", tag);
  ASSERT_TRUE(delta);
  EXPECT_EQ(delta->Header, "delta " + secondTag + " " + std::to_string(delta->Body.size()));
  TPictureDelta read;
  std::string error;
  ASSERT_TRUE(ReadPictureDelta(delta->Body, read, error)) << error;
  EXPECT_EQ(read.BaseTag, tag);
  EXPECT_EQ(read.NewTag, secondTag);
  // The picture counts as sent: its GET, should the client make it, is answered on it.
  EXPECT_EQ(sent.Answer("a", second, "image/png", secondTag, true).Status, 304);
  // A delta over the bound is left to the GET.
  EXPECT_FALSE(sent.Inline("a", first, "image/png", secondTag, delta->Body.size() / 2));

  // A picture the server never sent this client, or a change too large to pay off, is fetched.
  EXPECT_FALSE(sent.Inline("b", Png(20), "image/png", secondTag));
  EXPECT_FALSE(sent.Inline("a", Png(30), "image/png", "\"0000\""));
  TRgbPicture noise;
  noise.Width = noise.Height = 256;
  uint32_t state = 5;
  for (int i = 0; i < 256 * 256 * 3; ++i) {
    state = state * 1664525u + 1013904223u;
    noise.Rgb.push_back(static_cast<uint8_t>(state >> 24));
  }
  EXPECT_FALSE(sent.Inline("a", EncodePicture(noise, TPictureKind::Png, 0), "image/png",
                           PictureTag(Png(30))));
}

} // namespace
} // namespace orvani::render
