/*
 * Holds kErrorCodes to two rules: it is sorted without repeats, and it lists each code that the
 * engine's sources pass to makeError as a literal. The second rule is checked by reading the
 * source tree at run time, so the sources must be on disk.
 */
#include "engine/error_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/test_paths.h"

namespace engine {
namespace {

TEST(ErrorCodes, SortedAndUnique) {
  EXPECT_TRUE(std::is_sorted(kErrorCodes.begin(), kErrorCodes.end()));
  // Sorting brings equal codes together, so comparing neighbours finds any repeat.
  EXPECT_EQ(std::adjacent_find(kErrorCodes.begin(), kErrorCodes.end()), kErrorCodes.end());
}

// A code raised in the sources but missing from the list would reach the
// page as a code its union does not name.
TEST(ErrorCodes, EveryRaisedCodeIsListed) {
  // Matches a literal first argument only; a named constant such as kBxError passes unseen.
  const std::regex raised(R"re(makeError\(\s*"([^"]+)")re");
  std::set<std::string> found;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(TESSALINE_SOURCE_DIR) + "/engine")) {
    const std::string name = entry.path().filename().string();
    const bool source = name.ends_with(".cpp") || name.ends_with(".h");
    if (!entry.is_regular_file() || !source || name.ends_with("_test.cpp")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), raised), end; it != end; ++it) {
      found.insert((*it)[1].str());
      EXPECT_TRUE(isErrorCode((*it)[1].str())) << (*it)[1].str() << " in " << entry.path();
    }
  }
  // Keeps the test from passing when the scan finds nothing.
  EXPECT_GT(found.size(), 20u);
}

}  // namespace
}  // namespace engine
