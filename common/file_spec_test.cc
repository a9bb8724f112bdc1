/*
 * Checks EXTFSPEC against a real directory, since its result depends on the current directory and
 * on which directories exist, and ReplaceExtension on plain strings. The fixture creates a small
 * folder and enters it, then records its path for building expected results. Expected paths are
 * written as patterns, because the folder's location is known only at run time.
 */
#include "common/file_spec.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform_services.h"
#include "common/test_dir.h"

namespace common {
namespace {

using namespace std::string_literals;

// Runs in a fresh folder holding the directory "data" and the file "report".
class ExtfspecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("data");
    // A wildcard character in a directory's name, to show that EXTFSPEC takes it literally.
    dir_.MakeDir("what?");
    // A plain file, so that "report/" and "report/x" name a directory that does not exist.
    dir_.WriteFile("report", "x");
    dir_.EnterDir();
    // Read after EnterDir, because EXTFSPEC resolves relative names against the same call's
    // result.
    base_ = CurrentDirectory();
    parent_ = base_.substr(0, base_.rfind('/'));
  }

  TestDir dir_;
  std::string base_;    // the current directory as the system reports it
  std::string parent_;  // its parent
};

struct NameCase {
  std::string name;
  std::string ext;
  std::string expected;  // "@" stands for the current directory, "^" for its parent
  int status;
};

// Replaces each "@" and "^" in the pattern and copies other characters, so neither can stand for
// itself in a case.
std::string Expand(const std::string& pattern, const std::string& base, const std::string& parent) {
  std::string out;
  for (char c : pattern) {
    if (c == '@') {
      out += base;
    } else if (c == '^') {
      out += parent;
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(ExtfspecTest, NormalisesNames) {
  // Some cases show rules that are easy to miss: "data" with ".TXT" stays a directory and gets no
  // extension, "missing/b" gets one although its directory is absent, and "..." is an ordinary
  // name. In "@//data/./x/../y.txt" the folder x need not exist, because ".." is resolved on the
  // text alone.
  const NameCase cases[] = {
      {"report", "", "@/report", SPEC_OK},
      {"report", ".TXT", "@/report.TXT", SPEC_OK},
      {"report", "txt", "@/report.txt", SPEC_OK},
      {"a.b", ".TXT", "@/a.b", SPEC_OK},
      {"Report.Txt", "", "@/Report.Txt", SPEC_OK},
      {"data", "", "@/data/*", SPEC_OK},
      {"data/", "", "@/data/*", SPEC_OK},
      {"data//", "", "@/data/*", SPEC_OK},
      {"data/.", "", "@/data/*", SPEC_OK},
      {"data", ".TXT", "@/data/*", SPEC_OK},
      {".", "", "@/*", SPEC_OK},
      {"./", "", "@/*", SPEC_OK},
      {"..", "", "^/*", SPEC_OK},
      {"./data/../report", "", "@/report", SPEC_OK},
      {"data//x.txt", "", "@/data/x.txt", SPEC_OK},
      {"/", "", "/*", SPEC_OK},
      {"//", "", "/*", SPEC_OK},
      {"/.", "", "/*", SPEC_OK},
      {"/tmp/..", "", "/*", SPEC_OK},
      {"@//data/./x/../y.txt", "", "@/data/y.txt", SPEC_OK},
      {"missing/b.c", "", "@/missing/b.c", SPEC_NO_DIRECTORY},
      {"missing/", "", "@/missing/*", SPEC_NO_DIRECTORY},
      {"report/", "", "@/report/*", SPEC_NO_DIRECTORY},
      {"report/x", "", "@/report/x", SPEC_NO_DIRECTORY},
      {"missing/b", ".TXT", "@/missing/b.TXT", SPEC_NO_DIRECTORY},
      {"x+y", "", "@/x+y", SPEC_OK},
      {"a\\b:c", "", "@/a\\b:c", SPEC_OK},
      {"my file ", "", "@/my file ", SPEC_OK},
      {"*.doc", "", "@/*.doc", SPEC_OK},
      {"what?", "", "@/what?/*", SPEC_OK},
      {"what?/x", "", "@/what?/x", SPEC_OK},
      {"...", "", "@/...", SPEC_OK},
      {"\x81\xff", "", "@/\x81\xff", SPEC_OK},
      {"", "", "", SPEC_INVALID},
      {"", ".TXT", "", SPEC_INVALID},
      {"a\x01"
       "b",
       "", "", SPEC_INVALID},
      {"a\x1f", "", "", SPEC_INVALID},
      {"a\x7f", "", "", SPEC_INVALID},
      {"a\tb", "", "", SPEC_INVALID},
      {"a\0b"s, "", "", SPEC_INVALID},
      {"data/x\r", "", "", SPEC_INVALID},
      {"/..", "", "/", SPEC_INVALID},
      {"/../x", "", "/", SPEC_INVALID},
      {"/tmp/../../x", "", "/", SPEC_INVALID},
  };
  for (const NameCase& c : cases) {
    std::string typed = Expand(c.name, base_, parent_);
    // A non-empty start value proves that the result is overwritten even when the name is refused.
    std::string result = "stale";
    int status = EXTFSPEC(typed, c.ext, result);
    EXPECT_EQ(result, Expand(c.expected, base_, parent_)) << "'" << c.name << "'";
    EXPECT_EQ(status, c.status) << "'" << c.name << "'";
  }
}

TEST_F(ExtfspecTest, RelativeNamesCannotClimbAboveTheRoot) {
  std::string up;
  // One "../" for each "/" in the path: from "/tmp/t" two steps reach the root.
  for (char c : base_)
    if (c == '/') up += "../";
  std::string result;
  EXPECT_EQ(EXTFSPEC(up + "x", "", result), SPEC_OK);
  EXPECT_EQ(result, "/x");
  // One step more than the path has components, so the climb fails and the result is "/".
  EXPECT_EQ(EXTFSPEC(up + "../x", "", result), SPEC_INVALID);
  EXPECT_EQ(result, "/");
}

TEST_F(ExtfspecTest, KeepsLongNamesWhole) {
  // The file is never created; the status is SPEC_OK because only the directory part has to exist.
  const std::string name(300, 'n');
  std::string result;
  EXPECT_EQ(EXTFSPEC(name + ".longextension", "", result), SPEC_OK);
  EXPECT_EQ(result, base_ + "/" + name + ".longextension");
}

TEST_F(ExtfspecTest, ResultMayBeTheSpecItself) {
  std::string name = "data/../report";
  // The name is a view of the string that receives the result. This works because EXTFSPEC builds
  // the path in a string of its own and assigns it last; writing to the result earlier would
  // destroy the input.
  EXPECT_EQ(EXTFSPEC(name, "", name), SPEC_OK);
  EXPECT_EQ(name, base_ + "/report");
}

TEST(ReplaceExtensionTest, ReplacesTheLastComponentsExtension) {
  // The search starts after the last "/" and skips the component's first character, so the dot in
  // "my.dir" and the leading one in ".profile" do not count. In "..x.txt" the second dot follows a
  // dot and is passed over, leaving "..x"; in "a..b" the first dot follows "a" and cuts there.
  const std::pair<std::string, std::string> cases[] = {
      {"archive.tar.gz", "archive.TAB"},
      {"name.", "name.TAB"},
      {"report", "report.TAB"},
      {".profile", ".profile.TAB"},
      {"..x.txt", "..x.TAB"},
      {"my.dir/sales.txt", "my.dir/sales.TAB"},
      {"/home/ann/my.dir/sales", "/home/ann/my.dir/sales.TAB"},
      {"/a/b/.hidden.txt", "/a/b/.hidden.TAB"},
      {"a..b", "a.TAB"},
      {"/x/", "/x/.TAB"},
      {"", ".TAB"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(ReplaceExtension(path, ".TAB"), expected) << path;
  }
  EXPECT_EQ(ReplaceExtension("Sales.txt", ".lst"), "Sales.lst");
}

}  // namespace
}  // namespace common
