/*
 * Exercises a settings store that reads an ini file into sections and keys, answers lookups from
 * memory and writes the whole file again when it is closed. A setter marks the store changed when
 * the value differs, and closing, whether by Close or at the end of the object's life, saves after
 * such a change. GetCSFStr, GetCSFInt and WriteCSFStr do one lookup or change on a named file. The
 * later tests turn to trouble: cut and random files, files that cannot be read, and a process
 * killed while it saves.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "support/configstorefile.h"
#include "tempdir.h"

TEST(ConfigStoreFile, LookupsFollowTheLastEqualName) {
  TempDir t;
  std::string ini = t.Write("a.ini",
                            "[Main]\na=1\n[MAIN]\nb=2\n"
                            "[Dup]\r\nx=1\r\nx=2\r\n"
                            "[Blank] trailing text=9\nx = 1\nEmpty=\n=nameless\nlast=end");
  ConfigStoreFile csf(ini.c_str());
  // Section names are compared ignoring case and the later of two equal ones is searched alone: a
  // stands in the first [Main], so the default comes back.
  EXPECT_STREQ(csf.GetStr("main", "a", "def"), "def");
  EXPECT_EQ(csf.GetInt("main", "B", -1), 2);
  EXPECT_STREQ(csf.GetStr("DUP", "X", ""), "2");
  // Nothing is trimmed around the equals sign: the line "x = 1" makes the key "x " with the value
  // " 1".
  EXPECT_STREQ(csf.GetStr("Blank", "x", "absent"), "absent");
  EXPECT_STREQ(csf.GetStr("Blank", "x ", ""), " 1");
  EXPECT_STREQ(csf.GetStr("Blank", "trailing text", "absent"), "absent");
  EXPECT_STREQ(csf.GetStr("blank", "EMPTY", "absent"), "");
  EXPECT_STREQ(csf.GetStr("blank", "", "absent"), "nameless");
  EXPECT_STREQ(csf.GetStr("Blank", "last", ""), "end");
  EXPECT_EQ(csf.GetInt("None", "a", 7), 7);
  EXPECT_FALSE(csf.changed);

  EasyStringList names(eslNoSort, eslNoSort);
  csf.GetSectionNameList(names);
  ASSERT_EQ(names.count, 4);
  EXPECT_STREQ(names[1].String, "MAIN");
  EXPECT_STREQ(names[3].String, "Blank");
}

TEST(ConfigStoreFile, RewritesByteForByte) {
  TempDir t;
  std::string ini = t.Write("a.ini",
                            "key above=gone\n"
                            "[Main]\n; a comment\nno equals sign\nWidth=640\nx=1\nx=2\n"
                            "[NoKeys]\n"
                            "[Sound]\r\nVolume=5\r\n");
  ConfigStoreFile csf(ini.c_str());
  csf.SetInt("main", "width", 800);
  csf.SetStr("Sound", "Device", "hw:0");
  csf.SetStr("New", "Key", "a=b");
  EXPECT_TRUE(csf.changed);
  EXPECT_TRUE(csf.Close());
  // What survives a rewrite is sections and keys: the line above the first section, the comment
  // and the line without an equals sign are gone. [NoKeys] loses its heading and leaves just its
  // blank line. Width keeps the file's spelling although it was set as width, both x lines stay,
  // and new keys and sections go to the end.
  EXPECT_EQ(TempDir::Read(ini),
            "[Main]\r\nWidth=800\r\nx=1\r\nx=2\r\n\r\n"
            "\r\n"
            "[Sound]\r\nVolume=5\r\nDevice=hw:0\r\n\r\n"
            "[New]\r\nKey=a=b\r\n\r\n");

  ConfigStoreFile back(ini.c_str());
  EXPECT_EQ(back.GetInt("MAIN", "WIDTH", 0), 800);
  EXPECT_STREQ(back.GetStr("new", "key", ""), "a=b");
  EXPECT_STREQ(back.GetStr("Sound", "Device", ""), "hw:0");
}

TEST(ConfigStoreFile, UnchangedFileIsNotRewritten) {
  TempDir t;
  std::string ini = t.Write("a.ini", "[S]\nk=v\n");
  utimbuf old{1000000000, 1000000000};
  utime(ini.c_str(), &old);
  {
    ConfigStoreFile csf(ini.c_str());
    // The same value under another spelling of the names is no change, so the end of the block
    // must not save; the old time set above would show even a rewrite with equal bytes.
    csf.SetStr("s", "K", "v");
    EXPECT_FALSE(csf.changed);
  }
  struct stat st;
  stat(ini.c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_EQ(TempDir::Read(ini), "[S]\nk=v\n");
}

TEST(ConfigStoreFile, MissingFileIsCreatedOnCloseAfterAChange) {
  TempDir t;
  std::string ini = t / "new.ini";
  ConfigStoreFile csf;
  // Open returns false for a missing file, yet the store is open with its path kept, ready to make
  // the file on Close.
  EXPECT_FALSE(csf.Open(ini.c_str()));
  EXPECT_STREQ(csf.Path, ini.c_str());
  EXPECT_FALSE(csf.Open((t / "other.ini").c_str()));  // already open: ignored
  EXPECT_STREQ(csf.Path, ini.c_str());
  EXPECT_TRUE(csf.Close());
  EXPECT_NE(access(ini.c_str(), F_OK), 0);

  csf.Open(ini.c_str());
  csf.SetStr("Main", "Key", "Value");
  EXPECT_TRUE(csf.Close());
  EXPECT_EQ(TempDir::Read(ini), "[Main]\r\nKey=Value\r\n\r\n");

  EXPECT_STREQ(GetCSFStr("MAIN", "key", "d", ini.c_str()), "Value");
  EXPECT_EQ(GetCSFInt("Main", "missing", 3, ini.c_str()), 3);
  EXPECT_EQ(GetCSFInt("Main", "k", 4, (t / "absent.ini").c_str()), 4);
  EXPECT_TRUE(WriteCSFStr("Main", "Num", "12", ini.c_str()));
  EXPECT_EQ(GetCSFInt("Main", "num", 0, ini.c_str()), 12);
}

TEST(ConfigStoreFile, SaveFailsCleanlyAndKeepsLinks) {
  TempDir t;
  ConfigStoreFile csf;
  csf.Open((t / "no/such/folder/a.ini").c_str());
  csf.SetStr("S", "k", "v");
  EXPECT_FALSE(csf.SaveTo((t / "no/such/folder/a.ini").c_str()));
  EXPECT_FALSE(csf.Close());
  EXPECT_TRUE(csf.Path.IsEmpty());

  std::string real = t.Write("real.ini", "[S]\nk=old\n");
  std::string link = t / "link.ini";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  // A file renamed over the link's own name would replace the link; the save has to reach the file
  // behind it.
  EXPECT_TRUE(WriteCSFStr("S", "k", "new", link.c_str()));
  struct stat st;
  lstat(link.c_str(), &st);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempDir::Read(real), "[S]\r\nk=new\r\n\r\n");
}

TEST(ConfigStoreFile, RoundTripsRandomValues) {
  TempDir t;
  std::string ini = t / "r.ini";
  std::mt19937 rng(7);
  const char alphabet[] = "abcXYZ019 _-.,;:=[]\"'/\\$%&()";
  auto word = [&](bool key) {
    std::string s;
    int n = int(rng() % 12) + (key ? 1 : 0);
    for (int i = 0; i < n; i++) {
      char c = alphabet[rng() % (sizeof(alphabet) - 1)];
      // An equals sign would end the key early and a bracket could be taken for a section heading.
      // Values keep these characters, as the first equals sign ends the key.
      if (key && (c == '=' || c == '[' || c == ']')) c = 'k';
      s += c;
    }
    return s;
  };
  std::vector<std::tuple<std::string, std::string, std::string>> values;
  {
    ConfigStoreFile csf(ini.c_str());
    for (int i = 0; i < 200; i++) {
      std::string sect = "Sect" + std::to_string(rng() % 8);
      std::string key = word(true) + std::to_string(i);
      std::string value = word(false);
      csf.SetStr(sect.c_str(), key.c_str(), value.c_str());
      values.emplace_back(sect, key, value);
    }
  }
  ConfigStoreFile back(ini.c_str());
  for (const auto &[sect, key, value] : values) {
    EXPECT_STREQ(back.GetStr(sect.c_str(), key.c_str(), "<absent>"), value.c_str()) << key;
  }
}

TEST(ConfigStoreFile, TruncatedOrBinaryFilesGiveValuesOrDefaults) {
  TempDir t;
  const std::string good = "[Main]\r\nAlpha=1\r\nBeta=two\r\n[Other]\r\nGamma=3\r\n";
  for (size_t cut = 0; cut <= good.size(); cut++) {
    std::string ini = t.Write("cut.ini", good.substr(0, cut));
    ConfigStoreFile csf(ini.c_str());
    int alpha = csf.GetInt("Main", "Alpha", -1);
    EXPECT_TRUE(alpha == 1 || alpha == 0 || alpha == -1) << cut;  // 0: cut after "="
    EasyStr beta = csf.GetStr("Main", "Beta", "x");
    // Any beginning of the value may come back, from an empty one to "two" with a carriage return
    // whose line feed was cut off.
    EXPECT_TRUE(beta == "x" || std::string("two\r").rfind(beta.c_str(), 0) == 0) << cut;
    csf.SetStr("Main", "Alpha", "5");
    EXPECT_TRUE(csf.Close());
    EXPECT_EQ(GetCSFInt("main", "alpha", 0, ini.c_str()), 5);
  }

  std::mt19937 rng(11);
  const char bytes[] = {'[', ']', '=', '\r', '\n', 0, 'a', 'A', (char)0xFF, ' '};
  for (int round = 0; round < 50; round++) {
    std::string junk;
    int n = int(rng() % 400);
    for (int i = 0; i < n; i++) {
      // About half the bytes come from the list above, so that the junk often forms headings, keys
      // and line ends; the rest can be any value.
      junk += (rng() % 2) ? bytes[rng() % sizeof(bytes)] : char(rng());
    }
    std::string ini = t.Write("junk.ini", junk);
    ConfigStoreFile csf(ini.c_str());
    csf.GetStr("a", "a", "");
    csf.GetInt("", "", 0);
    EasyStringList names(eslSortByNameI, eslNoSort);
    csf.GetSectionNameList(names);
    csf.SetStr("a", "a", "set");
    EXPECT_STREQ(csf.GetStr("A", "A", ""), "set");
    EXPECT_TRUE(csf.Close());
  }
  // A zero byte in the middle of a file leaves the keys after it readable.
  std::string ini = t.Write("zero.ini", std::string("[S]\nk=1\n\0junk\nm=2\n", 18));
  // The length 18 is given because a string made from the literal alone would end at its zero
  // byte.
  EXPECT_EQ(GetCSFInt("S", "m", 0, ini.c_str()), 2);
  // A folder is no settings file.
  EXPECT_EQ(GetCSFInt("S", "k", 9, t.path.c_str()), 9);
}

// A file that exists but cannot be read (no permission, a folder) gives an empty store that
// never writes over it: the settings in it are not replaced with defaults.
TEST(ConfigStoreFile, AFileThatCannotBeReadIsNeverWrittenOver) {
  TempDir t;
  const std::string text = "[Disks]\nInsertHistoryPath00=/disks/mine.st\n";
  std::string ini = t.Write("locked.ini", text);
  chmod(ini.c_str(), 0);
  // The folder is open to all, so a refusal to save comes from the unreadable file and not from a
  // folder closed to the other user.
  chmod(t.path.c_str(), 0777);
  // Checked by a user the permission applies to: as root, another one.
  pid_t child = fork();
  if (child == 0) {
    // The group is changed first, since setgid is no longer allowed once root is given up.
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    ConfigStoreFile csf;
    bool opened = csf.Open(ini.c_str());
    bool unreadable = csf.unreadable;
    csf.SetStr("Disks", "InsertHistoryPath00", "");
    bool closed = csf.Close();
    bool one_key = WriteCSFStr("Main", "Key", "1", ini.c_str());
    // The exit code names the first step that went wrong. _exit leaves without running the test
    // program's exit handlers in the child.
    _exit(opened ? 1 : !unreadable ? 2 : closed ? 3 : one_key ? 4 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "step " << WEXITSTATUS(status);
  chmod(ini.c_str(), 0644);
  EXPECT_EQ(TempDir::Read(ini), text);

  ConfigStoreFile folder;
  EXPECT_FALSE(folder.Open(t.path.c_str()));
  EXPECT_TRUE(folder.unreadable);
  folder.SetStr("S", "k", "v");
  EXPECT_FALSE(folder.Close());
  struct stat st;
  EXPECT_TRUE(stat(t.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));

  // A missing file is no such file: it is made once something is set.
  ConfigStoreFile fresh;
  EXPECT_FALSE(fresh.Open((t / "new.ini").c_str()));
  EXPECT_FALSE(fresh.unreadable);
}

// A save that cannot make its new file beside the settings file writes nothing at all: the
// file is never rewritten in place, so a program killed at any moment of saving it again and
// again leaves the old file, whole. Two real cases: a folder the user may not create files
// in (root may create files anywhere, so the saver runs as another user then), and a name
// so long that the temporary file's ending no longer fits into a file name.
TEST(ConfigStoreFile, KilledWhileSavingWhereNoFileCanBeMadeBesideIt) {
  std::string text;  // some 18 KB of settings
  for (int i = 0; text.size() < 18000; i++) {
    text += "[Section" + std::to_string(i) + "]\r\nKey=" + std::string(100, 'v') + "\r\n\r\n";
  }
  // In the second case the name has 246 + 4 = 250 characters, which leaves five of the 255 that
  // common Linux file systems allow.
  struct Case {
    const char *what;
    bool read_only_folder;
    std::string name;
  } cases[] = {
      {"a folder the user cannot create files in", true, "vemra.ini"},
      {"no room for the temporary file's ending", false, std::string(246, 's') + ".ini"},
  };
  std::mt19937 rng(5);
  for (const Case &c : cases) {
    TempDir t;
    const std::string ini = t.Write(c.name, text);
    const bool as_other_user = c.read_only_folder && getuid() == 0;
    if (c.read_only_folder) {
      // The file itself may be written by all, so a save in place would succeed and show up as a
      // damaged or new file.
      chmod(ini.c_str(), 0666);
      chmod(t.path.c_str(), as_other_user ? 0755 : 0555);
    }
    for (int round = 0; round < 30; round++) {
      pid_t child = fork();
      if (child == 0) {
        if (as_other_user && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        for (int n = 0;; n++) {
          ConfigStoreFile csf(ini.c_str());
          // The number differs each time, so each Close has a change to save; the loop has no end
          // but the kill.
          csf.SetInt("Section0", "Saves", n);
          csf.Close();
        }
      }
      usleep(useconds_t(500 + rng() % 15000));
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      // A child that ended by itself was not killed while saving, for example one that left with
      // 100 because the user could not be changed.
      ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": ended with " << WEXITSTATUS(status);
      // The old file, not a part of it, nor a new one.
      const std::string now = TempDir::Read(ini);
      ASSERT_EQ(now.size(), text.size()) << c.what << ", killed in round " << round;
      ASSERT_EQ(now, text) << c.what;
    }
    chmod(t.path.c_str(), 0700);
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(t.path)) names.insert(e.path().filename());
    EXPECT_EQ(names, std::set<std::string>{c.name}) << c.what << ": nothing made beside it";
  }
}
