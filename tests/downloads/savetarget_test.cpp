/*
 * Checks the question for a save path, with scripted requesters answering in place of a user. The
 * answer is queued before the call; afterwards the recorded question and any message texts are
 * compared.
 */
#include "downloads/savetarget.h"

#include <gtest/gtest.h>

#include "support/scripted_requesters.h"

namespace orvani {
namespace {

TEST(RequestSaveTarget, AsksInTheDrawerWithTheStartingNameAndGivesTheChosenFile) {
  test::TScriptedRequesters requesters;
  requesters.AnswerFiles({std::string("/home/user/Downloads/game.lha")});
  EXPECT_EQ(RequestSaveTarget("/home/user/Downloads", "game.lha"),
            std::optional<std::string>("/home/user/Downloads/game.lha"));
  // Asserted, since the next line reads the first entry.
  ASSERT_EQ(requesters.Asked().size(), 1u);
  const TFileRequest& asked = requesters.Asked()[0].File;
  EXPECT_TRUE(asked.SaveMode);
  EXPECT_EQ(asked.Drawer, "/home/user/Downloads");
  EXPECT_EQ(asked.Name, "game.lha");
  EXPECT_TRUE(requesters.Texts().empty());
}

// A cancelled requester is no error, so no message may follow.
TEST(RequestSaveTarget, CancelGivesNothingAndSaysNothing) {
  test::TScriptedRequesters requesters;
  requesters.AnswerFiles({std::nullopt});
  EXPECT_EQ(RequestSaveTarget("/tmp", "a.txt"), std::nullopt);
  EXPECT_TRUE(requesters.Texts().empty());
}

TEST(RequestSaveTarget, AnAnswerNamingOnlyADrawerIsRefusedWithAMessage) {
  for (const std::string answer : {"/home/user/", "Work:", ""}) {
    // New for each answer, so that exactly one message is recorded per round. "Work:" ends in a
    // colon and "/home/user/" in a slash, and neither has a file name after it.
    test::TScriptedRequesters requesters;
    requesters.AnswerFiles({answer});
    EXPECT_EQ(RequestSaveTarget("/tmp", "a.txt"), std::nullopt) << answer;
    EXPECT_EQ(requesters.Texts(), std::vector<std::string>{"No filename given"}) << answer;
  }
}

} // namespace
} // namespace orvani
