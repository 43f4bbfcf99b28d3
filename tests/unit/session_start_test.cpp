// A session that could not be prepared is refused at Start, never played with other keys.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/session.h"
#include "platform/host/headless_presenter.h"
#include "support/files.h"

namespace {

using testing_support::TempFolder;

// Each row builds a session from a replay and a record path, one of them unusable, and either
// prepares it first or leaves that to Start. In both cases Start must throw and standard error
// must carry the reason once.
TEST(SessionStart, RefusesASessionWhosePreparationFailed) {
  TempFolder folder("lander-start");
  const std::string good = folder.Write("good.replay", "lander-replay 1\n0 key Esc\n");
  const std::string bad = folder.Write("bad.replay", "lander-replay 1\n3 jump\n");
  struct Case {
    const char* what;
    std::string replay;
    std::string record;
    bool caller_prepares;  // Prepare and OpenOutputs called before Start
    std::string said;      // the start of what standard error says
  };
  const Case cases[] = {
      {"a malformed replay, prepared by Start", bad, "", false, bad + ":2: unknown event"},
      {"a malformed replay, prepared by the caller", bad, "", true, bad + ":2: unknown event"},
      {"a missing replay", folder / "none.replay", "", false, folder / "none.replay" + ": cannot be read"},
      {"a record that cannot be written", good, "/nonexistent/r.replay", false,
       "lander: /nonexistent/r.replay cannot be written"},
      {"a record that cannot be written, opened by the caller", good, "/nonexistent/r.replay", true,
       "lander: /nonexistent/r.replay cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::SessionConfig config;
    config.keys = app::SessionConfig::Keys::kReplay;
    config.replay = c.replay;
    config.record = c.record;
    app::Session session(config);
    platform::HeadlessPresenter presenter;
    ::testing::internal::CaptureStderr();
    if (c.caller_prepares) {
      int status = 0;
      // OpenOutputs is called only once Prepare has succeeded; a failure at either step must leave
      // status 2.
      if (session.Prepare(&status)) {
        EXPECT_FALSE(session.OpenOutputs(&status));
      }
      EXPECT_EQ(status, 2);
    }
    // The capture began before the caller's preparation, so a reason repeated by Start would show
    // up in it.
    EXPECT_THROW(session.Start(presenter), std::logic_error);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // With position 0, rfind can match only at the very start, which makes this a prefix check.
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    // Searching from index 1 passes over the first copy and finds a second.
    EXPECT_EQ(said.find(c.said, 1), std::string::npos) << "said twice: " << said;
  }
}

}  // namespace
