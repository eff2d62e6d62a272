#include "gemdos_emutos.h"

namespace {

TEST_F(GemdosOnEmuTos, ProgramFromHostDriveWorksWithFilesAndFolders) {
  install("gemdos_files");
  drive_c.Write("input.txt", "hello from the host\n");
  ASSERT_TRUE(boot_and_wait());
  EXPECT_EQ(result(0), 2);                    // booted from C:
  EXPECT_EQ(result(1), 0);                    // Dcreate newdir
  EXPECT_GE(result(2), 6);                    // Fcreate handle
  EXPECT_EQ(result(3), 26);                   // Fwrite
  EXPECT_EQ(result(4), 10);                   // Fseek
  EXPECT_EQ(result(5), 5);                    // Fread
  EXPECT_EQ(uint32_t(result(6)), text4("KLMN"));
  EXPECT_EQ(result(7), 0);                    // Fclose
  EXPECT_EQ(result(8), 0);                    // Frename
  EXPECT_EQ(result(9), 0);                    // Fcreate + Fclose
  EXPECT_EQ(result(10), 0);                   // Fdelete
  EXPECT_EQ(result(11), -33);                 // Fopen of the deleted file
  EXPECT_EQ(result(12), 0);                   // Dcreate SUB
  EXPECT_EQ(result(13), 0);                   // Dsetpath
  EXPECT_EQ(result(14), 0);                   // Dgetpath
  EXPECT_EQ(uint32_t(result(15)), text4("\\NEW"));
  EXPECT_EQ(result(16), 0);                   // Fsfirst
  EXPECT_EQ(result(17), -49);                 // the list ends
  EXPECT_EQ(result(18), 4);                   // ".", "..", RESULT.TXT, SUB
  EXPECT_EQ(result(19), 7);
  EXPECT_EQ(result(20), 0);                   // Ddelete SUB
  EXPECT_GE(result(21), 6);                   // Fopen \INPUT.TXT
  EXPECT_EQ(result(22), 20);
  EXPECT_EQ(uint32_t(result(23)), text4("hell"));
  EXPECT_EQ(result(24), 0);

  EXPECT_EQ(TempDir::Read(drive_c / "NEWDIR/RESULT.TXT"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_FALSE(std::filesystem::exists(drive_c / "NEWDIR/DATA.TXT"));
  EXPECT_FALSE(std::filesystem::exists(drive_c / "NEWDIR/TEMP.TXT"));
  EXPECT_FALSE(std::filesystem::exists(drive_c / "NEWDIR/SUB"));
}

}  // namespace
