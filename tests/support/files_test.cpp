/*
 * Checks path handling, Windows-style file calls, temporary names, replacing a file on commit and
 * searching a folder, mostly against real files. Tests that write files do so in a TempDir of
 * their own, whose destructor removes it, so none relies on files left by another. Many results
 * are confirmed through plain calls such as stat, access or TempDir::Read, so that a function is
 * not judged just by its own counterpart. Order matters within a test, since later steps use the
 * files and attributes left by earlier ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "support/dirsearch.h"
#include "support/paths.h"
#include "support/portable.h"
#include "support/replace_file.h"
#include "tempdir.h"

namespace {
// access follows links, so a broken link counts as missing here.
bool exists(const std::string &p) { return access(p.c_str(), F_OK) == 0; }
}  // namespace

TEST(Paths, FileNamesAndExtensions) {
  EXPECT_STREQ(GetFileNameFromPath("/a/b.txt"), "b.txt");
  EXPECT_STREQ(GetFileNameFromPath("b.txt"), "b.txt");
  char p1[] = "/a/b.txt", p2[] = "/a/b.txt", p3[] = "b.txt", p4[] = "";
  // The flag decides whether the last slash goes too: true leaves "/a", false leaves "/a/". A bare
  // name becomes empty either way.
  RemoveFileNameFromPath(p1, true);
  RemoveFileNameFromPath(p2, false);
  RemoveFileNameFromPath(p3, true);
  RemoveFileNameFromPath(p4, false);
  EXPECT_STREQ(p1, "/a");
  EXPECT_STREQ(p2, "/a/");
  EXPECT_STREQ(p3, "");
  EXPECT_STREQ(p4, "");

  EXPECT_STREQ(file_name_extension("/x/Disk.a.St"), "St");
  // The dot belongs to a folder name, so the file has no extension.
  EXPECT_STREQ(file_name_extension("/x.st/disk"), "");
  EXPECT_TRUE(has_extension("/x/Disk.ST", "st"));
  EXPECT_TRUE(has_extension("/x/Disk.ST", ".St"));
  EXPECT_FALSE(has_extension("/x.st/disk", "st"));
  EXPECT_FALSE(has_extension("disk", ""));
  EXPECT_TRUE(has_extension_list("a.MSA", "st", "msa", "dim", nullptr));
  EXPECT_FALSE(has_extension_list("a.zip", "st", "msa", "dim", NULL));
  EXPECT_TRUE(MatchesAnyString_I("Yes", "no", "YES", nullptr));
  EXPECT_FALSE(MatchesAnyString_I("Yes", "no", nullptr));

  char n[] = "a/b*c?d";
  EXPECT_STREQ(RemoveIllegalFromName(n, false, '_'), "a_b*c?d");
  // The name is changed in place: the "_" from the call before is still there, and with the flag
  // set * and ? are replaced as well.
  EXPECT_STREQ(RemoveIllegalFromName(n, true, '-'), "a_b-c-d");
  char q[] = "\\DIR/X\\*.?";
  // Here the backslash separates folders and stays, while /, * and ? become "_".
  EXPECT_STREQ(RemoveIllegalFromPath(q, false, true, '_', true), "\\DIR_X\\_._");
  char r[] = "/dir\\x/*";
  EXPECT_STREQ(RemoveIllegalFromPath(r, false, false, '_', false), "/dir\\x/*");

  EasyStr exe = GetEXEDir();
  EXPECT_TRUE(exe.NotEmpty());
  EXPECT_NE(exe.RightChar(), '/');
  EXPECT_EQ(GetFileAttributes(exe), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Paths, WholePathsFromTheWorkingFolder) {
  // With a null buffer getcwd allocates the text itself, hence the free once it is copied.
  char *cwd = getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  const std::string here = cwd;
  free(cwd);
  // Leading "./" steps are dropped, even with doubled slashes, but "../" is kept and not resolved.
  // The dot of ".hidden.st" is part of the name and must stay.
  const std::pair<const char *, std::string> cases[] = {
      {"", ""},
      {"/disks/a.st", "/disks/a.st"},
      {"a.st", here + "/a.st"},
      {"./a.st", here + "/a.st"},
      {".//./sub/a.st", here + "/sub/a.st"},
      {"../a.st", here + "/../a.st"},
      {".hidden.st", here + "/.hidden.st"},
  };
  for (const auto &[path, whole] : cases) EXPECT_STREQ(whole_path(path).c_str(), whole.c_str()) << path;
}

TEST(Paths, UniquePathAndCaseInsensitiveLookup) {
  TempDir t;
  EXPECT_STREQ(GetUniquePath((t.path + "/").c_str(), "a.st"), (t / "a.st").c_str());
  t.Write("a.st", "");
  t.Write("a (2).st", "");
  // "a.st" and "a (2).st" are both taken, so the number goes on to 3 and stands before the
  // extension; a name without one gets it at the end.
  EXPECT_STREQ(GetUniquePath(t.path.c_str(), "a.st"), (t / "a (3).st").c_str());
  t.Write("noext", "");
  EXPECT_STREQ(GetUniquePath(t.path.c_str(), "noext"), (t / "noext (2)").c_str());
  // A broken link holds its name: writing through it would land elsewhere.
  ASSERT_EQ(symlink((t / "nowhere").c_str(), (t / "b.st").c_str()), 0);
  EXPECT_STREQ(GetUniquePath(t.path.c_str(), "b.st"), (t / "b (2).st").c_str());

  t.Write("dir/file.txt", "x");
  EXPECT_STREQ(find_file_i(t.path.c_str(), "DIR/File.TXT"), (t / "dir/file.txt").c_str());
  // The folder that exists takes its real spelling "dir"; the part that was not found stays as
  // given.
  EXPECT_STREQ(find_file_i((t.path + "/").c_str(), "Dir/Missing/X"),
               (t / "dir/Missing/X").c_str());
}

TEST(Portable, AttributesAndFileOperations) {
  TempDir t;
  std::string f = t.Write("f.txt", "data");
  EXPECT_EQ(GetFileAttributes((t / "none").c_str()), -1);
  EXPECT_EQ(GetFileAttributes(f.c_str()), 0);
  EXPECT_FALSE(SetFileAttributes(f.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(SetFileAttributes(f.c_str(), FILE_ATTRIBUTE_READONLY));
  // Looks at the owner's write bit itself, so the attribute is known to reach the file's mode.
  struct stat st;
  stat(f.c_str(), &st);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(GetFileAttributes(f.c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(SetFileAttributes(f.c_str(), 0));
  EXPECT_EQ(GetFileAttributes(f.c_str()), 0);
  EXPECT_FALSE(SetFileAttributes((t / "none").c_str(), 0));

  std::string d = t / "sub";
  EXPECT_TRUE(CreateDirectory(d.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectory(d.c_str(), nullptr));
  EXPECT_EQ(GetFileAttributes(d.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(SetFileAttributes(d.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(MoveFile(f.c_str(), (t / "sub/g.txt").c_str()));
  // The folder still holds g.txt, so removing it has to fail until that file is deleted.
  EXPECT_FALSE(RemoveDirectory(d.c_str()));
  EXPECT_TRUE(DeleteFile((t / "sub/g.txt").c_str()));
  EXPECT_FALSE(DeleteFile((t / "sub/g.txt").c_str()));
  EXPECT_TRUE(RemoveDirectory(d.c_str()));

  unsigned char z[4] = {1, 2, 3, 4};
  ZeroMemory(z, 3);
  EXPECT_EQ(z[2], 0);
  EXPECT_EQ(z[3], 4);
}

TEST(Portable, TempFileNames) {
  TempDir t;
  char out[2000];
  // A number other than 0 is used as given, in hex, and no file is made. With 0 a number is chosen
  // and the file is created, which keeps the next call from returning the same name.
  EXPECT_EQ(GetTempFileName(t.path.c_str(), "X", 0x1F, out), 0x1Fu);
  EXPECT_STREQ(out, (t / "X1F.TMP").c_str());
  EXPECT_FALSE(exists(out));

  unsigned int n = GetTempFileName(t.path.c_str(), "ZIP", 0, out);
  EXPECT_NE(n, 0u);
  EXPECT_LE(n, 0xFFFFu);
  EXPECT_TRUE(exists(out));
  char hex[16];
  snprintf(hex, sizeof(hex), "ZIP%X.TMP", n);
  EXPECT_STREQ(out, (t / hex).c_str());
  unsigned int m = GetTempFileName(t.path.c_str(), "ZIP", 0, out);
  EXPECT_NE(m, n);

  // 1995 characters plus "/X5.TMP" and the end mark need 2003 bytes, more than the 2000 of out.
  // The call with 5 fails too, though it would not create a file.
  std::string longfolder(1995, 'a');
  EXPECT_EQ(GetTempFileName(longfolder.c_str(), "X", 0, out), 0u);
  EXPECT_EQ(GetTempFileName(longfolder.c_str(), "X", 5, out), 0u);
}

TEST(Portable, SmallFileHelpers) {
  TempDir t;
  // The different ending makes a lost last part show up in the comparison.
  std::string src = t.Write("src.bin", std::string(70000, 'q') + "end");
  EXPECT_TRUE(copy_file_byte_by_byte(src.c_str(), (t / "dst.bin").c_str()));
  EXPECT_EQ(TempDir::Read(t / "dst.bin"), TempDir::Read(src));
  EXPECT_FALSE(copy_file_byte_by_byte((t / "none").c_str(), (t / "x").c_str()));
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(exists(t / "x"));
  EXPECT_FALSE(copy_file_byte_by_byte(src.c_str(), (t / "no/such/dir").c_str()));
  // Writes to this device fail as on a full disk; it does not exist on every system.
  if (exists("/dev/full")) {
    // A copy that cannot be written completely fails.
    EXPECT_FALSE(copy_file_byte_by_byte(src.c_str(), "/dev/full"));
  }

  FILE *f = fopen((t / "ints").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  SaveInt(0x12345678, f);
  SaveInt(-1, f);
  // Starts from the middle to show that measuring the length leaves the file position where it
  // was.
  fseek(f, 2, SEEK_SET);
  EXPECT_EQ(GetFileLength(f), 8);
  EXPECT_EQ(ftell(f), 2);
  fclose(f);
  EXPECT_EQ(TempDir::Read(t / "ints"), std::string("\x78\x56\x34\x12\xff\xff\xff\xff", 8));
}

TEST(ReplaceFile, OldFileStaysUntilCommitAndLendsItsMode) {
  TempDir t;
  std::string old = t.Write("old.st", "old");
  // With the common umask 022 a new file would get 0644, so 0640 shows that the mode came from the
  // old file.
  chmod(old.c_str(), 0640);
  {
    TReplaceFile out;
    ASSERT_TRUE(out.Open(old.c_str()));
    EXPECT_TRUE(out.Write("dropped", 7));
  }  // never committed
  EXPECT_EQ(TempDir::Read(old), "old");
  TReplaceFile out;
  ASSERT_TRUE(out.Open(old.c_str()));
  EXPECT_TRUE(out.Write("new", 3));
  EXPECT_EQ(TempDir::Read(old), "old");
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(TempDir::Read(old), "new");
  struct stat st;
  ASSERT_EQ(stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A file that did not exist gets the permissions of any new file.
  std::string fresh = t / "new.vemrabpb";
  // The same object is opened again after its commit, so Commit has to leave it ready for another
  // file.
  ASSERT_TRUE(out.Open(fresh.c_str()));
  EXPECT_TRUE(out.Commit());
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);

  // The listing proves that neither the dropped nor the committed writes left a temporary file in
  // the folder.
  std::set<std::string> names;
  for (DirSearch ds((t.path + "/*.*").c_str()); ds.Found; ds.Next()) names.insert(ds.LongName.c_str());
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "old.st", "new.vemrabpb"}));
}

TEST(DirSearch, DosDateTimes) {
  struct tm tm {};
  tm.tm_year = 2050 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 31;
  tm.tm_hour = 23;
  tm.tm_min = 59;
  tm.tm_sec = 59;
  // The year is counted from 1980 (2050 gives 70), the month from 1 (tm_mon 11 gives 12), and
  // seconds are stored in steps of two (59 gives 29).
  uint32_t v = TMToDOSDateTime(&tm);
  EXPECT_EQ(v >> 25, 70u);
  EXPECT_EQ((v >> 21) & 15, 12u);
  EXPECT_EQ((v >> 16) & 31, 31u);
  EXPECT_EQ((v >> 11) & 31, 23u);
  EXPECT_EQ((v >> 5) & 63, 59u);
  EXPECT_EQ(v & 31, 29u);
}

TEST(DirSearch, FindsMatchingEntries) {
  TempDir t;
  t.Write("README", "12345");
  t.Write("Game.St", "xx");
  t.Write("LongFileName.text", "");
  t.Write("folder/inner", "");
  symlink("/nonexistent/target", (t / "broken.st").c_str());

  // A set is used because the order in which a folder lists its entries is not fixed.
  std::set<std::string> all;
  DirSearch ds;
  for (bool ok = ds.Find((t.path + "/*.*").c_str()); ok; ok = ds.Next()) {
    all.insert(ds.LongName.c_str());
    // "*.*" also matches a name without a dot.
    if (ds.LongName == "README") {
      EXPECT_EQ(ds.SizeLow, 5u);
      EXPECT_EQ(ds.Attrib, 0);
      EXPECT_STREQ(ds.ShortName, "README");
      EXPECT_NE(ds.LastWriteTime, 0u);
    }
    if (ds.LongName == "folder" || ds.LongName == "." || ds.LongName == "..") {
      EXPECT_EQ(ds.Attrib, FILE_ATTRIBUTE_DIRECTORY) << ds.LongName.c_str();
    }
    if (ds.LongName == "LongFileName.text") {
      // The short name is cut to 8 characters before the dot and 3 after it.
      EXPECT_STREQ(ds.ShortName, "LongFile.tex");
    }
  }
  EXPECT_FALSE(ds.Found);
  // The broken link cannot be examined and is skipped.
  EXPECT_EQ(all, (std::set<std::string>{".", "..", "README", "Game.St", "LongFileName.text",
                                        "folder"}));

  // The mask ignores case, so "*.st" finds "Game.St". "broken.st" would match too but is skipped,
  // so Next finds nothing more.
  EXPECT_TRUE(ds.Find((t.path + "/*.st").c_str()));
  EXPECT_STREQ(ds.LongName, "Game.St");
  EXPECT_FALSE(ds.Next());

  DirSearch only83;
  // Set before Find, because the first match is already chosen there.
  only83.Only83 = true;
  std::set<std::string> fit;
  for (bool ok = only83.Find((t.path + "/*.*").c_str()); ok; ok = only83.Next())
    fit.insert(only83.LongName.c_str());
  EXPECT_EQ(fit.count("LongFileName.text"), 0u);
  EXPECT_EQ(fit.count("Game.St"), 1u);

  // Without a "/" the whole argument is the folder and the mask stays empty.
  DirSearch fresh;
  EXPECT_FALSE(fresh.Find("."));
  EXPECT_FALSE(DirSearch((t / "missing/*.*").c_str()).Found);
}
