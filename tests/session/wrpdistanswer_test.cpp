// The distributor's start body, status rule and XML start answer, with their exact error texts.
#include "session/wrpdistanswer.h"

#include <gtest/gtest.h>

using namespace orvani;

// Checks the pure text steps around a session start: the request body chosen from the
// distributor's URL, the rule for an accepted status, the text for a refused one, and the reading
// of the XML answer. An accepted status says nothing about the body, which is judged on its own:
// reading it yields either a named server or an error text that ends in the whole body.
TEST(StartRequestBody, TestsForHttpsInExactCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://dist.example", "ssl=1"},
      {"HTTPS://dist.example", "ssl=0"},
      {"Https://dist.example", "ssl=0"},
      {"http://dist.example", "ssl=0"},
      {"http://dist.example/?next=https://x", "ssl=1"}, // "contains", not "starts with"
  };
  for (const auto& [url, body] : cases) {
    EXPECT_EQ(StartRequestBody(url), body) << url;
  }
}

TEST(StartAccepted, OnlyStatus202And204) {
  for (int status : {202, 204}) {
    EXPECT_TRUE(StartAccepted(status)) << status;
  }
  // 200 is refused although HTTP counts it as success, and 201, 203 and 205 guard the edges of the
  // two accepted values; 0 is no HTTP status at all.
  for (int status : {0, 200, 201, 203, 205, 301, 403, 500}) {
    EXPECT_FALSE(StartAccepted(status)) << status;
  }
}

TEST(StartRefusedText, NamesStatusAndBody) {
  EXPECT_EQ(StartRefusedText(200, "<ok/>"), "Start WRP, PUT returned: 200 Message: \n<ok/>");
  EXPECT_EQ(StartRefusedText(403, ""), "Start WRP, PUT returned: 403 Message: \n");
}

TEST(ReadStartAnswer, ReadsServerAndToken) {
  struct TCase {
    const char* Body;
    const char* ServerAddr;
    const char* SessionToken;
  };
  const TCase cases[] = {
      {"<session><wrpUrl>wrp.example:8080</wrpUrl><token>abc</token></session>", "wrp.example:8080",
       "abc"},
      {"<?xml version=\"1.0\"?>\n<any><other>x</other><token>t1</token>"
       "<wrpUrl>10.0.0.1:9000</wrpUrl></any>",
       "10.0.0.1:9000", "t1"},
      {"<r><wrpUrl>h:1</wrpUrl></r>", "h:1", ""},                     // token is optional
      {"<r><wrpUrl><![CDATA[h:2]]></wrpUrl></r>", "h:2", ""},         // CDATA text
      {"<r><wrpUrl>h:3</wrpUrl><wrpUrl>h:4</wrpUrl></r>", "h:3", ""}, // the first child counts
      {"<r><wrpUrl/><token>t</token></r>", "", "t"},                  // present but empty
      {"<!DOCTYPE r>\n<r><wrpUrl>h:5</wrpUrl></r>\n<!-- end -->\n", "h:5", ""}, // prolog, comment
  };
  for (const auto& c : cases) {
    TStartAnswer answer = ReadStartAnswer(c.Body);
    // NamesServer tells that the element exists, not that it holds text: an empty wrpUrl element
    // gives true with an empty ServerAddr, so a user of the answer has to test the address as
    // well.
    EXPECT_TRUE(answer.NamesServer) << c.Body;
    EXPECT_EQ(answer.ServerAddr, c.ServerAddr) << c.Body;
    EXPECT_EQ(answer.SessionToken, c.SessionToken) << c.Body;
    EXPECT_EQ(answer.ErrorText, "") << c.Body;
  }
}

TEST(ReadStartAnswer, ExplainsUnusableAnswers) {
  const std::pair<std::string, std::string> cases[] = {
      {"<session><token>abc</token></session>",
       "XML node for URL not found \n<session><token>abc</token></session>"},
      {"<r><inner><wrpUrl>h:1</wrpUrl></inner></r>", // only a direct child counts
       "XML node for URL not found \n<r><inner><wrpUrl>h:1</wrpUrl></inner></r>"},
      {"<wrpUrl>h:1</wrpUrl>", "XML node for URL not found \n<wrpUrl>h:1</wrpUrl>"}, // root itself
      {"", "Error parse XML response \n"},
      {"server busy", "Error parse XML response \nserver busy"},
      {"<r><wrpUrl>h:1</r>", "Error parse XML response \n<r><wrpUrl>h:1</r>"},
      {"<r><wrpUrl>h:1</wrpUrl></r><r/>",
       "Error parse XML response \n<r><wrpUrl>h:1</wrpUrl></r><r/>"},
      {"<r><wrpUrl>h:1</wrpUrl></r>junk",
       "Error parse XML response \n<r><wrpUrl>h:1</wrpUrl></r>junk"},
      {"junk<r><wrpUrl>h:1</wrpUrl></r>",
       "Error parse XML response \njunk<r><wrpUrl>h:1</wrpUrl></r>"},
      {"<r><wrpUrl>h:1</wrpUrl></r><!DOCTYPE r>",
       "Error parse XML response \n<r><wrpUrl>h:1</wrpUrl></r><!DOCTYPE r>"},
      // An attribute given twice, on the root or deeper down, is not well-formed.
      {"<r a=\"1\" a=\"2\"><wrpUrl>h:1</wrpUrl></r>",
       "Error parse XML response \n<r a=\"1\" a=\"2\"><wrpUrl>h:1</wrpUrl></r>"},
      {"<r><wrpUrl x='1' y='2' x='3'>h:1</wrpUrl></r>",
       "Error parse XML response \n<r><wrpUrl x='1' y='2' x='3'>h:1</wrpUrl></r>"},
  };
  for (const auto& [body, error] : cases) {
    // Two failures are told apart: XML that parses but has no wrpUrl directly below the root, and
    // a body that is not one well-formed document. A root named wrpUrl belongs to the first, as it
    // is not its own child.
    TStartAnswer answer = ReadStartAnswer(body);
    EXPECT_FALSE(answer.NamesServer) << body;
    EXPECT_EQ(answer.ErrorText, error) << body;
    // A readable address does not count when the rest is malformed: h:1 followed by a second root
    // or by junk still gives no server.
    EXPECT_EQ(answer.ServerAddr, "") << body;
  }
}
