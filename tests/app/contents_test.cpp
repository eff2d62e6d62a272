// The disk-contents database: its lines, the CRC-32 that identifies images, the lookups by
// image (plain, archived, compressed) and by word, the short names of titles and the links
// named after contents. Every database here is a small file of our own.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../storage/disk_fixtures.h"
#include "dialogs/contents_db.h"
#include "dialogs/diskman.h"
#include "machine/shell_services.h"

namespace {

// Gives the CRC as the database lines carry it: eight upper-case hex digits, padded with zeros.
// With the ending zero they fill the nine bytes exactly.
std::string crc_of(const Bytes &b) {
  char t[9];
  snprintf(t, sizeof t, "%8.8X", unsigned(crc32(0, b.data(), unsigned(b.size()))));
  return t;
}

// Splits a buffer of strings that lie one behind the other, each with its own zero. The count has
// to be right, since no end mark is looked for.
std::vector<std::string> strings_in(const char *buf, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; i++) {
    out.push_back(buf);
    buf += strlen(buf) + 1;
  }
  return out;
}

// Each test works in a scratch folder of its own, which serves as both WriteDir and RunDir. The
// database does not exist yet when SetUp runs; a test writes it with database() and may replace it
// between two lookups.
class ContentsTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  void SetUp() override {
    WriteDir = dir.path.c_str();
    RunDir = dir.path.c_str();
    TDiskManager::InitGetContents();
  }
  void database(const std::string &text) { write_file(dir / "disk image list.txt", Bytes(text.begin(), text.end())); }
  std::string image(const std::string &name, const Bytes &data) {
    write_file(dir / name, data);
    return dir / name;
  }
  std::vector<std::string> lookup(const std::string &path, int *result = nullptr, int len = 1024) {
    // The buffer is filled with "x" so that the zero expected in its last byte must have been
    // written by the call, even when nothing was found or the text did not fit. The number passed
    // out through result tells these two apart: 0 for nothing found, -1 for an overflow. Both
    // return an empty list.
    std::vector<char> buf(size_t(len), 'x');
    int n = GetContentsFromDiskImage(path.c_str(), buf.data(), len);
    if (result) *result = n;
    EXPECT_EQ(buf[size_t(len) - 1], 0);
    return n > 0 ? strings_in(buf.data(), n) : std::vector<std::string>();
  }
};

}  // namespace

TEST(ContentsCrc, IsZlibsCrc32) {
  // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits.
  EXPECT_EQ(GetContents_GetCRCFromMemory(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xCBF43926u);
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  Bytes data(100000);
  for (uint8_t &b : data) b = uint8_t(rng());
  EXPECT_EQ(GetContents_GetCRCFromMemory(data.data(), data.size()), crc32(0, data.data(), unsigned(data.size())));
  ScratchFolder dir;
  write_file(dir / "f", data);
  EXPECT_EQ(GetContents_GetCRCFromFile((dir / "f").c_str()), crc32(0, data.data(), unsigned(data.size())));
  // A file that cannot be opened gives 0, not an error code.
  EXPECT_EQ(GetContents_GetCRCFromFile((dir / "none").c_str()), 0u);
}

TEST(ContentsLines, AreParsedIntoTitleAndContents) {
  struct Case {
    const char *line, *title, *contents;
  } cases[] = {
      {"\"Title\",\"Game A\",12345678", "Title", "Game A"},
      {"\"Title\",12345678", "Title", ""},
      {"\"Title\"", "Title", ""},
      {"\"No closing quote 12345678", "No closing quote 12345678", ""},
      {"\"T\",\"unclosed contents 12345678", "T", "unclosed contents 12345678"},
      {"\"", "", ""},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    // "first line" and its line end take 12 characters, so the tested line begins at offset 12.
    std::string text = std::string("first line\r\n") + c.line + "\r\nnext";
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    char *begin = buf.data();
    // The hit is the last character of the line, where a CRC would end. For "Title" in its quotes,
    // 7 characters long, that is offset 12 + 6 = 18. An empty line has no last character, so the
    // hit is its "\r".
    char *hit = begin + 12 + (strlen(c.line) ? strlen(c.line) - 1 : 0);
    char *title, *contents;
    char *next = GetContents_GetNameAndContent(hit, begin, long(text.size()), &title, &contents);
    EXPECT_STREQ(title, c.title) << c.line;
    EXPECT_STREQ(contents, c.contents) << c.line;
    // The returned position is the "\n" and not the start of the next line.
    EXPECT_STREQ(next, "\nnext") << c.line;
  }
  // A hit on the last line, which has no line end.
  char last[] = "\"Only\",\"x\"";
  char *title, *contents;
  // The hit lies inside the title here, and the end of the text is returned in place of a line
  // end.
  EXPECT_EQ(GetContents_GetNameAndContent(last + 3, last, long(strlen(last)), &title, &contents), last + strlen(last));
  EXPECT_STREQ(title, "Only");
}

TEST_F(ContentsTest, ImagesAreFoundByTheirCrc) {
  Bytes a = raw_image(720, 9, 1), b = raw_image(360, 9, 1), same = raw_image(720, 9, 2);
  std::string pa = image("a.st", a), pb = image("b.st", b), psame = image("same.st", same);
  // The lines mix both kinds of line end, and two of them have other text in front of the CRC. Two
  // lines share the CRC of a.st: their title is returned once, followed by the contents of each,
  // which makes three strings.
  database("\"Alpha Disk\",\"Alpha Game\",a.st " + crc_of(a) + "\r\n" +
           "\"Alpha Disk\",\"Second Game\",other " + crc_of(a) + "\n" +
           "\"Beta\"," + crc_of(b) + "\r\n" +
           "\"Same\",\"SAME\"," + crc_of(same) + "\n");
  EXPECT_EQ(lookup(pa), (std::vector<std::string>{"Alpha Disk", "Alpha Game", "Second Game"}));
  EXPECT_EQ(lookup(pb), (std::vector<std::string>{"Beta"}));
  EXPECT_EQ(lookup(psame), (std::vector<std::string>{"Same"})) << "contents equal to the title are left out";
  int r = 0;
  EXPECT_TRUE(lookup(image("unknown.st", raw_image(100, 10, 1)), &r).empty());
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(lookup(dir / "missing.st", &r).empty());
  EXPECT_TRUE(lookup(image("noext", a), &r).empty()) << "a file without extension has no value";
  // What does not fit is an overflow, never written past the buffer.
  lookup(pa, &r, 16);
  EXPECT_EQ(r, -1);
  // Without a database nothing is found.
  unlink((dir / "disk image list.txt").c_str());
  // The same image was found before, so the database is read anew and not remembered from an
  // earlier lookup.
  EXPECT_TRUE(lookup(pa, &r).empty());
  EXPECT_EQ(r, 0);
}

TEST_F(ContentsTest, ArchivesAndCompressedImagesAreFoundThroughTheDiskManager) {
  Bytes one = raw_image(720, 9, 1), two = raw_image(360, 9, 1), raw = raw_image(1440, 9, 2);
  Bytes msa = msa_image(raw, 9, 2, 0, 79);
  // A DIM is built as 32 bytes of header and then the plain sector data. The database lists the
  // CRC of the sector data alone, so the image is found only when the header is left out.
  Bytes dim(32, 0x42);
  dim.insert(dim.end(), two.begin(), two.end());
  database("\"Set\",\"First\"," + crc_of(one) + "\n\"Set\",\"Second\"," + crc_of(two) + "\n" +
           "\"Packed\",\"Inside\"," + crc_of(raw) + "\n");
  // A zip asks for its members' values, in the order of their names.
  std::string zip = dir / "set.zip";
  // The members are stored in the reverse order of their names, and readme.txt adds nothing to the
  // result.
  write_zip(zip, {{"z_two.st", two}, {"a_one.st", one}, {"readme.txt", Bytes(10, 'r')}});
  EXPECT_EQ(lookup(zip), (std::vector<std::string>{"Set", "First", "Second"}));
  // An MSA or DIM whose sector data is listed is found in the conversion pass.
  EXPECT_EQ(lookup(image("p.msa", msa)), (std::vector<std::string>{"Packed", "Inside"}));
  EXPECT_EQ(lookup(image("d.dim", dim)), (std::vector<std::string>{"Set", "Second"}));
  // "stz" goes by the CRC of the whole file (the archive reader opens only "zip").
  std::string stz = dir / "p.stz";
  write_zip(stz, {{"p.msa", msa}});
  // The database lists the data packed inside, which does not help here. Once it lists the CRC of
  // the archive file itself, the same lookup succeeds.
  EXPECT_TRUE(lookup(stz).empty());
  database("\"Whole\",\"Archive\"," + crc_of(read_file(stz)) + "\n");
  EXPECT_EQ(lookup(stz), (std::vector<std::string>{"Whole", "Archive"}));
  // An ".st" image is never converted; a broken MSA gives no value and no crash.
  Bytes bad = msa;
  // Cutting the image to 200 bytes leaves its track data incomplete.
  bad.resize(200);
  int r = 0;
  EXPECT_TRUE(lookup(image("bad.msa", bad), &r).empty());
  EXPECT_EQ(r, 0);
  // The conversion's temporary files are gone.
  int temps = 0;
  DIR *d = opendir(dir.path.c_str());
  while (dirent *e = readdir(d)) temps += strncmp(e->d_name, "TMP", 3) == 0;
  closedir(d);
  EXPECT_EQ(temps, 0);
}

TEST_F(ContentsTest, SearchFindsTitlesAndContentsOnly) {
  // The second line matches by its title alone and joins the first under "Game Pack". In the third
  // line the word stands only behind the CRC, outside the quotes, so "Tools" is not found. The
  // last line has empty contents and is shown without a dash.
  database("\"Game Pack\",\"Space GAME\",11111111\n"
           "\"Game Pack\",\"Race\",22222222\n"
           "\"Tools\",\"Editor\",33333333 game\n"
           "\"Other game\",\"\",44444444\n");
  char buf[4096];
  GetContents_SearchDatabase("game", buf, sizeof buf);
  EXPECT_EQ(std::string(TDiskManager::SearchResultText(buf, sizeof buf).c_str()),
            "Game Pack - Space GAME, Race\n\nOther game\n\n");
  // A buffer too small for everything holds what fitted, ended by an empty string.
  char small[24];
  GetContents_SearchDatabase("game", small, sizeof small);
  EXPECT_EQ(small[sizeof small - 1], 0);
  EXPECT_STREQ(small, "Game Pack");
  // An empty word finds nothing, although it is contained in every text.
  GetContents_SearchDatabase("", buf, sizeof buf);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(ContentsTest, MalformedAndHugeDatabasesAreReadWithinBounds) {
  Bytes a = raw_image(720, 9, 1);
  std::string pa = image("a.st", a);
  std::string long_title(5000, 'T');
  // In order: a title of 5000 letters without a closing quote, a lone quote, an empty title with
  // the CRC directly behind it, and a zero byte before a last line that has neither closing quote
  // nor line end.
  database("\"" + long_title + crc_of(a) + "\n\"\n\"\"" + crc_of(a) + "\"\n" + std::string(1, '\0') + "\"" + crc_of(a));
  int r = 0;
  lookup(pa, &r, 256);
  EXPECT_EQ(r, -1);  // the long title does not fit
  char buf[256];
  GetContents_SearchDatabase("T", buf, sizeof buf);  // a title longer than any buffer
  EXPECT_EQ(buf[sizeof buf - 1], 0);

  // Larger than the limit: not read at all.
  {
    FILE *f = fopen((dir / "disk image list.txt").c_str(), "wb");
    ASSERT_TRUE(f);
    std::string line = "\"Big\",\"x\"," + crc_of(a) + "\n";
    fwrite(line.data(), 1, line.size(), f);
    // Seeking past the end and writing one byte makes the file larger than the limit without
    // writing all of it. Its first line is valid and names the image, so an empty result shows
    // that the size alone kept it from being read.
    fseek(f, GETCONTENTS_MAX_DATABASE_BYTES + 10, SEEK_SET);
    fputc('\n', f);
    fclose(f);
  }
  EXPECT_TRUE(lookup(pa, &r).empty());
  EXPECT_EQ(r, 0);
}

// The table fixes how long words are shortened, as in "Auto" and "Comp", and how a part or disk
// turns into a letter: disk 2 of "Game 4" gives "4b". A title with no number of its own loses the
// disk part altogether.
TEST(ContentsNames, ShortNamesOfTitles) {
  struct Case {
    const char *title, *name;
  } cases[] = {
      {"Automation 123", "Auto 123"},
      {"Something 25 Part B", "Something 25b"},
      {"Name #12", "Name 12"},
      {"Title (Disk 2 of 3)", "Title"},
      {"Menu 7 of 9", "Menu"},
      {"Game 4 (Disk 2 of 3)", "Game 4b"},
      {"123", "123"},
      {"Compilation Disk 5", "Comp 5"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_STREQ(TDiskManager::GetContentsGetAppendName(c.title).c_str(), c.name) << c.title;
}

TEST(ContentsLinks, AreNamedAfterContentsInsideTheFolder) {
  ScratchFolder dir;
  std::string image = dir / "disk.msa";
  write_file(image, Bytes(10, 1));
  std::string links = dir / "links";
  mkdir(links.c_str(), 0777);
  TDiskManager dm;
  // Sorting is off because the list is read by position: the image's path, then its title.
  dm.ContentsList.sort1 = eslNoSort;
  dm.ContentsList.Add(image.c_str());
  dm.ContentsList.Add("Title");
  EasyStringList ticked;
  for (const char *c : {"Alpha", "Beta", "Gamma", "../escape", "a/b", ".."}) ticked.Add(c);
  auto target = [&](const std::string &name) {
    // readlink adds no ending zero, so the buffer starts zeroed and one byte is held back.
    char buf[4096] = {};
    ssize_t n = readlink((links + "/" + name).c_str(), buf, sizeof buf - 1);
    return n < 0 ? std::string() : std::string(buf);
  };
  // Names that begin with a dot are left out, which covers the folder's own "." and ".." entries.
  auto count = [&] {
    int n = 0;
    DIR *d = opendir(links.c_str());
    while (dirent *e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
  };
  // Of the six names, the three plain ones become links with the image's extension. The result is
  // the path of the last link made.
  EasyStr last = dm.MakeContentLinks(links.c_str(), ticked, " (Auto 12)", 2);
  EXPECT_EQ(target("Alpha (Auto 12).msa"), image);
  EXPECT_EQ(target("Gamma (Auto 12).msa"), image);
  EXPECT_STREQ(last.c_str(), (links + "/Gamma (Auto 12).msa").c_str());
  EXPECT_EQ(count(), 3) << "names with \"/\" or \"..\" make no link";
  // "../escape" would have landed one level up, where the count of the links folder does not see
  // it.
  EXPECT_FALSE(file_exists(dir / "escape (Auto 12).msa"));

  dm.MakeContentLinks(links.c_str(), ticked, " (Auto 12)", 0);  // skip
  // All three names are taken by now, so skipping adds nothing; renaming then adds three more and
  // makes six.
  EXPECT_EQ(count(), 3);
  dm.MakeContentLinks(links.c_str(), ticked, " (Auto 12)", 2);  // rename new
  EXPECT_EQ(target("Beta (Auto 12) (2).msa"), image);
  EXPECT_EQ(count(), 6);
  // Overwrite replaces a link or file, never a folder.
  mkdir((links + "/Alpha.msa").c_str(), 0777);
  write_file(links + "/Beta.msa", Bytes(3, 3));
  dm.MakeContentLinks(links.c_str(), ticked, "", 1);
  EXPECT_EQ(target("Beta.msa"), image);
  EXPECT_EQ(target("Gamma.msa"), image);
  struct stat st;
  // lstat looks at the entry itself, so a link to a folder would not pass for the folder.
  ASSERT_EQ(lstat((links + "/Alpha.msa").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}
