// The requester interface without a toolkit: the standard message box, questions, shortcut marks
// and pattern conversion.
#include "platform/os/requesters.h"

#include <gtest/gtest.h>

#include "support/scripted_requesters.h"

namespace orvani {
namespace {

TEST(Requesters, MessageBoxHasTitleMessageAndButtonOK) {
  test::TScriptedRequesters requesters;
  ShowMessage("Loading error");
  ASSERT_EQ(requesters.Asked().size(), 1u);
  EXPECT_EQ(requesters.Asked()[0].Title, "Message");
  EXPECT_EQ(requesters.Asked()[0].Text, "Loading error");
  // The underscore is part of the button text handed to the handler; it marks the shortcut letter.
  EXPECT_EQ(requesters.Asked()[0].Buttons, std::vector<std::string>{"_OK"});
}

TEST(Requesters, QuestionGivesTheScriptedButton) {
  test::TScriptedRequesters requesters;
  // Answers are used up in the order given, one for each question: 1 for the first, 0 for the
  // second.
  requesters.AnswerButtons({1, 0});
  EXPECT_EQ(AskQuestion("Send Text?", "Send text?", {"Yes", "No"}), 1);
  EXPECT_EQ(AskQuestion("Send Text?", "Again?", {"Yes", "No"}), 0);
  EXPECT_EQ(requesters.Texts(), (std::vector<std::string>{"Send text?", "Again?"}));
  EXPECT_EQ(requesters.Asked()[1].Buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(requesters.UnusedAnswers(), 0u);
}

TEST(Requesters, FileRequesterIsRecordedAndAnswered) {
  test::TScriptedRequesters requesters;
  // The empty optional plays a requester that was left without choosing a file.
  requesters.AnswerFiles({std::string("/tmp/picture.png"), std::nullopt});
  TFileRequest request;
  request.Title = "Save Image";
  request.Drawer = "RAM:";
  request.Name = "picture.png";
  request.SaveMode = true;
  EXPECT_EQ(RequestFile(request), "/tmp/picture.png");
  EXPECT_EQ(RequestFile(request), std::nullopt);
  ASSERT_EQ(requesters.Asked().size(), 2u);
  EXPECT_EQ(requesters.Asked()[0].File.Drawer, "RAM:");
  // The request never set a pattern, so this is the default, which matches every name.
  EXPECT_EQ(requesters.Asked()[0].File.Pattern, "#?");
  EXPECT_TRUE(requesters.Asked()[0].File.SaveMode);
}

TEST(Requesters, WithoutAHandlerARequesterIsAProgrammingError) {
  // With no handler there is nobody to show the text, so the call must throw instead of losing it
  // silently.
  SetRequesterHandler(nullptr);
  try {
    ShowMessage("lost text");
    FAIL() << "expected an error";
  } catch (const std::logic_error& error) {
    // The error carries the message, so the text that could not be shown can still be found.
    EXPECT_NE(std::string(error.what()).find("lost text"), std::string::npos);
  }
  EXPECT_THROW(AskQuestion("t", "q", {"Yes", "No"}), std::logic_error);
}

TEST(Requesters, PatternsBecomeShellGlobs) {
  // "#?" turns into "*", and an empty pattern also matches everything. Each group multiplies the
  // results, because the globs have no alternatives: "(a|b)#?.(x|y)" gives 2 x 2 = 4 globs, with
  // the last group changing fastest. A lone "?" stays as it is.
  const struct {
    const char* pattern;
    std::vector<std::string> expected;
  } cases[] = {
      {"#?", {"*"}},
      {"", {"*"}},
      {"#?.png", {"*.png"}},
      {"#?.(png|jpg|gif)", {"*.png", "*.jpg", "*.gif"}},
      {"(a|b)#?.(x|y)", {"a*.x", "a*.y", "b*.x", "b*.y"}},
      {"file?.txt", {"file?.txt"}},
      {"#?.(png", {"*.png"}}, // an unclosed group ends with the pattern
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PatternToGlobs(c.pattern), c.expected) << c.pattern;
  }
}

} // namespace
} // namespace orvani
