#include "cipher/run_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/overwritten_inputs.h"
#include "platform/host_file_services.h"
#include "support/temp_folder.h"

namespace {

// Groups of one output name, letter case aside, in the order of their first
// row, each with its rows in row order and named by its first row's output;
// the groups' order is not the order of their names.
TEST(FindClashes, GroupsSharedOutputsInRowOrder) {
  const std::vector<std::string_view> names{"n0", "n1", "n2", "n3", "n4", "n5", "n6"};
  const std::vector<std::string_view> outputs{"b.CIP", "a.CIP", "B.cip", "c.CIP",
                                              "A.CIP", "b.CIP", "d.CIP"};
  const std::vector<NameClash> clashes = FindClashes(names, outputs);
  ASSERT_EQ(clashes.size(), 2u);
  EXPECT_EQ(clashes[0].output, "b.CIP");
  EXPECT_EQ(clashes[0].names, (std::vector<std::string>{"n0", "n2", "n5"}));
  EXPECT_EQ(clashes[1].output, "a.CIP");
  EXPECT_EQ(clashes[1].names, (std::vector<std::string>{"n1", "n4"}));
  EXPECT_TRUE(FindClashes({"x", "y"}, {"x.CIP", "y.CIP"}).empty());
}

// An output that stands where an input is, under any of its names, is
// reported with the first input of that file in the run's order; outputs
// that are new, or other files, are not.
TEST(FindOverwrittenInputs, FindsEachOutputThatIsAnInput) {
  TempFolder temp;
  WriteBytes(temp / "in/a.txt", "a");
  WriteBytes(temp / "in/b.txt", "b");
  WriteBytes(temp / "out/other.CIP", "not an input");
  std::filesystem::create_hard_link(FsPath(temp / "in/b.txt"), FsPath(temp / "in/b2.txt"));
  std::filesystem::create_hard_link(FsPath(temp / "in/b.txt"), FsPath(temp / "out/b.CIP"));
  const std::string a = temp / "in/a.txt", b = temp / "in/b.txt", b2 = temp / "in/b2.txt";
  const std::string aOut = temp / "out/a.CIP", bOut = temp / "out/b.CIP";
  const std::string other = temp / "out/other.CIP";
  const std::vector<PlannedFile> planned{
      {"a.txt", a, aOut, ""},
      {"b.txt", b, bOut, "out/b.CIP"},
      {"b2.txt", b2, other, ""},
      {"again", b2, bOut, ""},
  };
  HostFileServices files;
  const std::vector<InputOverwrite> overwrites = FindOverwrittenInputs(files, planned);
  ASSERT_EQ(overwrites.size(), 2u);
  EXPECT_EQ(overwrites[0].name, "b.txt");
  EXPECT_EQ(overwrites[0].output, "out/b.CIP");
  EXPECT_EQ(overwrites[0].input, "b.txt");
  EXPECT_EQ(overwrites[1].name, "again");
  EXPECT_EQ(overwrites[1].output, "b.CIP");
  EXPECT_EQ(overwrites[1].input, "b.txt");
}

}  // namespace
