// The host's file services read and set last-write times as MS-DOS packed
// dates and times in local time, on a real temporary folder.

#include <gtest/gtest.h>

#include "platform/host_file_services.h"
#include "support/path_entries.h"
#include "support/temp_folder.h"

namespace {

TEST(FileTimes, ReadAndSetInDosResolution) {
  TempFolder temp;
  HostFileServices files;
  WriteBytes(temp / "a", "");
  std::optional<std::int32_t> now = LastWriteTimeAt(files, temp / "a");
  ASSERT_TRUE(now);
  WriteBytes(temp / "b", "");
  ASSERT_TRUE(files.SetLastWriteTime(temp / "b", *now - (1 << 25)));  // a year earlier
  EXPECT_EQ(LastWriteTimeAt(files, temp / "b"), *now - (1 << 25));

  // An odd second reads back as the second before it.
  SetModifiedTime(temp / "a", 1293974055);
  const std::optional<std::int32_t> odd = LastWriteTimeAt(files, temp / "a");
  ASSERT_TRUE(odd);
  ASSERT_TRUE(files.SetLastWriteTime(temp / "b", *odd));
  EXPECT_EQ(ModifiedTime(temp / "b"), ModifiedTime(temp / "a") - 1);

  // -1, and 30 February 2011, which a conversion might take for 2 March.
  for (const std::int32_t invalid : {-1, (31 << 25) | (2 << 21) | (30 << 16)}) {
    SCOPED_TRACE(invalid);
    EXPECT_FALSE(files.SetLastWriteTime(temp / "b", invalid));
    EXPECT_EQ(LastWriteTimeAt(files, temp / "b"), odd) << "an invalid value sets nothing";
  }
  EXPECT_FALSE(files.SetLastWriteTime(temp / "missing", *odd));

  SetModifiedTime(temp / "a", 0);  // 1970 cannot be packed
  EXPECT_FALSE(LastWriteTimeAt(files, temp / "a"));
  EXPECT_FALSE(LastWriteTimeAt(files, temp / "missing"));
}

}  // namespace
