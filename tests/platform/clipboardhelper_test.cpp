// Tests of plain text on the clipboard units.
#include "platform/clipboardhelper.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvani {
namespace {

// A unit that can refuse to open, refuse to store, or fail with an error, and shows what it holds.
class TScriptedUnit : public TClipboardUnit {
public:
  enum class TMode { Works, CannotOpen, CannotStore, Throws };
  explicit TScriptedUnit(TMode mode) : Mode(mode) {}

  std::optional<std::string> ReadStream() override {
    if (Mode == TMode::Throws)
      throw std::runtime_error("unit gone");
    if (Mode == TMode::CannotOpen)
      return std::nullopt;
    return Stream;
  }
  bool WriteStream(const std::string& stream) override {
    if (Mode == TMode::Throws)
      throw std::runtime_error("unit gone");
    if (Mode != TMode::Works)
      return false;
    Stream = stream;
    return true;
  }

  TMode Mode;
  std::string Stream;
};

class ClipboardTest : public testing::Test {
protected:
  void TearDown() override {
    for (int unit : {0, 1, 7, 255})
      SetClipboardUnit(static_cast<uint8_t>(unit), nullptr);
  }
};

TEST_F(ClipboardTest, PutThenGetOnEachUnitSeparately) {
  EXPECT_TRUE(PutTextToClip(0, "zero"));
  EXPECT_TRUE(PutTextToClip(1, "one"));
  EXPECT_TRUE(PutTextToClip(255, "\x80\xE4\xFF high"));
  EXPECT_EQ(GetTextFromClip(0), "zero");
  EXPECT_EQ(GetTextFromClip(1), "one");
  EXPECT_EQ(GetTextFromClip(255), "\x80\xE4\xFF high");
  EXPECT_EQ(GetTextFromClip(7), ""); // never written
  // Unit numbers are bytes.
  EXPECT_EQ(GetTextFromClip(256), "zero");
  EXPECT_EQ(GetTextFromClip(-1), "\x80\xE4\xFF high");
  // A put replaces the content.
  EXPECT_TRUE(PutTextToClip(0, "again"));
  EXPECT_EQ(GetTextFromClip(0), "again");
}

TEST_F(ClipboardTest, StoresTheFtxtStream) {
  auto unit = std::make_shared<TScriptedUnit>(TScriptedUnit::TMode::Works);
  SetClipboardUnit(0, unit);
  EXPECT_TRUE(PutTextToClip(0, ""));
  EXPECT_EQ(unit->Stream, std::string("FORM\0\0\0\x0C"
                                      "FTXTCHRS\0\0\0\0",
                                      20));
  EXPECT_EQ(GetTextFromClip(0), "");
  EXPECT_TRUE(PutTextToClip(0, "abc"));
  EXPECT_EQ(unit->Stream, std::string("FORM\0\0\0\x10"
                                      "FTXTCHRS\0\0\0\x03"
                                      "abc\0",
                                      24));
  EXPECT_EQ(GetTextFromClip(0), "abc");
  // A stream put there by another program is read the same way.
  unit->Stream = std::string("FORM\0\0\0\x18"
                             "FTXTCHRS\0\0\0\x02"
                             "abCHRS\0\0\0\x02"
                             "cd",
                             32);
  EXPECT_EQ(GetTextFromClip(0), "abcd");
  unit->Stream = "not an IFF stream";
  EXPECT_EQ(GetTextFromClip(0), "");
}

TEST_F(ClipboardTest, UnitFailuresGiveEmptyTextOrFalse) {
  SetClipboardUnit(1, std::make_shared<TScriptedUnit>(TScriptedUnit::TMode::CannotOpen));
  EXPECT_EQ(GetTextFromClip(1), "");
  SetClipboardUnit(1, std::make_shared<TScriptedUnit>(TScriptedUnit::TMode::CannotStore));
  EXPECT_FALSE(PutTextToClip(1, "text"));
  SetClipboardUnit(1, std::make_shared<TScriptedUnit>(TScriptedUnit::TMode::Throws));
  testing::internal::CaptureStdout();
  EXPECT_EQ(GetTextFromClip(1), "");
  EXPECT_FALSE(PutTextToClip(1, "text"));
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("Clipboard read failed: unit gone"), std::string::npos) << output;
  EXPECT_NE(output.find("Clipboard write failed: unit gone"), std::string::npos) << output;
  // Other units are not affected, and resetting a unit gives it a fresh in-process store.
  EXPECT_TRUE(PutTextToClip(7, "seven"));
  EXPECT_EQ(GetTextFromClip(7), "seven");
  SetClipboardUnit(1, nullptr);
  EXPECT_TRUE(PutTextToClip(1, "back"));
  EXPECT_EQ(GetTextFromClip(1), "back");
}

} // namespace
} // namespace orvani
