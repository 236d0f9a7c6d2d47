// The job reader's command line: what it takes and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobreader/options.h"

namespace {

// Takes args by value so that the program name can go in front as argv[0], where a real command
// line has it.
bool Parse(std::vector<const char*> args, jobreader::Options& options, std::string& error) {
  args.insert(args.begin(), "jobreader");
  return jobreader::ParseOptions(int(args.size()), args.data(), options, error);
}

TEST(JobReaderOptions, TakesAJobWithItsOptions) {
  jobreader::Options o;
  std::string error;
  ASSERT_TRUE(Parse({"a.job", "--out", "pics/a", "--scale", "4", "--quiet"}, o, error)) << error;
  EXPECT_EQ(o.job, "a.job");
  EXPECT_EQ(o.prefix, "pics/a");
  EXPECT_EQ(o.scale, 4);
  EXPECT_TRUE(o.quiet);
  // The same options object is parsed into again on purpose: scale must return from 4 to 1 and the
  // prefix must be emptied, so nothing carries over from an earlier call.
  ASSERT_TRUE(Parse({"b.job"}, o, error)) << error;
  EXPECT_EQ(o.scale, 1);
  EXPECT_TRUE(o.prefix.empty());
  // Help is accepted without a job, while "--quiet" alone is refused in the next test.
  ASSERT_TRUE(Parse({"--help"}, o, error)) << error;
  EXPECT_TRUE(o.help);
}

TEST(JobReaderOptions, RefusesWhatItCannotTake) {
  // Bad scale values are mostly looked for in quotes, so the message has to repeat the text as
  // typed. 99999999999 is all digits but exceeds a 32-bit int.
  const struct {
    const char* name;
    std::vector<const char*> args;
    const char* message;  // a part of the error
  } cases[] = {
      {"scale not a number", {"a.job", "--scale", "abc"}, "\"abc\""},
      {"scale with a tail", {"a.job", "--scale", "2x"}, "\"2x\""},
      {"scale zero", {"a.job", "--scale", "0"}, "1 or more"},
      {"scale negative", {"a.job", "--scale", "-3"}, "\"-3\""},
      {"scale empty", {"a.job", "--scale", ""}, "--scale"},
      {"scale too large", {"a.job", "--scale", "99999999999"}, "\"99999999999\""},
      {"scale without a value", {"a.job", "--scale"}, "--scale needs a value"},
      {"out without a value", {"a.job", "--out"}, "--out needs a value"},
      {"unknown option", {"a.job", "--colour"}, "unknown option --colour"},
      {"two jobs", {"a.job", "b.job"}, "b.job"},
      {"no job", {"--quiet"}, "no job"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh options and error text for each case, so a message left by the previous one cannot
    // satisfy the check.
    jobreader::Options o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
