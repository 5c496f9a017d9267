// The rules every transport's outcome is read by: status first, then how the body ended, then
// what the answer is for.

#include <gtest/gtest.h>

#include <string>

#include "client/transport.hpp"

namespace quiravel {
namespace {

TEST(ReadResponse, Rules) {
  using Failure = HttpOutcome::Failure;
  using End = HttpOutcome::BodyEnd;
  const struct {
    Failure failure;
    long status;
    End end;
    AnswerUse use;
    const char* expected;  // "body", or kind and detail of the error
  } rows[] = {
      {Failure::None, 200, End::Framed, AnswerUse::Page, "body"},
      {Failure::None, 200, End::Framed, AnswerUse::Download, "body"},
      // Only the close ended it: it may be cut, so it is never taken.
      {Failure::None, 200, End::Close, AnswerUse::Page, "3:"},
      {Failure::None, 200, End::Close, AnswerUse::Download, "3:"},
      {Failure::None, 204, End::Close, AnswerUse::Page, "body"},
      // A page may come with any status below 400; a download only with 200.
      {Failure::None, 302, End::Framed, AnswerUse::Page, "body"},
      {Failure::None, 302, End::Framed, AnswerUse::Download, "6:codice 302"},
      {Failure::None, 206, End::Framed, AnswerUse::Download, "6:codice 206"},
      {Failure::None, 204, End::Framed, AnswerUse::Download, "6:codice 204"},
      // The status comes first.
      {Failure::Transport, 503, End::Close, AnswerUse::Download, "2:"},
      {Failure::None, 429, End::Framed, AnswerUse::Page, "2:"},
      {Failure::None, 404, End::Close, AnswerUse::Page, "6:codice 404"},
      {Failure::Transport, 200, End::Framed, AnswerUse::Page, "3:"},
      {Failure::TooLarge, 200, End::Framed, AnswerUse::Download, "6:risposta troppo grande"},
      {Failure::None, 0, End::Framed, AnswerUse::Page, "3:"},
  };
  for (const auto& r : rows) {
    HttpOutcome outcome;
    outcome.failure = r.failure;
    outcome.status = r.status;
    outcome.body_end = r.end;
    outcome.body = "body";
    const auto got = read_response(outcome, r.use);
    const std::string seen =
        got ? *got : std::to_string(static_cast<int>(got.error().kind)) + ":" + got.error().text;
    EXPECT_EQ(seen, r.expected) << r.status << " " << static_cast<int>(r.end) << " " << static_cast<int>(r.use);
  }
}

}  // namespace
}  // namespace quiravel
