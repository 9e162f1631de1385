// What the copy that pkexec started takes from the copy that asked: only from a process that runs
// this same program as the asking user, only the variables named, as that process started with them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/startup/Elevation.h"

namespace {

using platform::startup::CarriedFrom;
using Found = std::vector<std::pair<std::string, std::string>>;

TEST(CarriedFromParent, TakesOnlyTheNamedVariablesOfTheSameProgramRunByTheAskingUser) {
  // This process stands in for the asking copy: the same program, run by our own user.
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(CarriedFrom(::getpid(), ::getuid(), {"PATH", "CB_NOT_SET_ANYWHERE"}), (Found{{"PATH", path}}));
  // Another user's process, or one running another program, is not believed.
  EXPECT_EQ(CarriedFrom(::getpid(), ::getuid() + 1, {"PATH"}), Found{});
  pid_t other = -1;
  char sleepPath[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleepPath, seconds, nullptr};
  ASSERT_EQ(::posix_spawn(&other, sleepPath, nullptr, nullptr, argv, environ), 0);
  EXPECT_EQ(CarriedFrom(other, ::getuid(), {"PATH"}), Found{});
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  // A process that is gone.
  EXPECT_EQ(CarriedFrom(other, ::getuid(), {"PATH"}), Found{});
}

}  // namespace
