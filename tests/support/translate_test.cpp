/*
 * Checks the lookup of translated texts in a file of line pairs, English first and translation
 * second. The file name and the two text buffers are globals, so the fixture sets them up through
 * InitTranslations and clears them after a test. A lookup can also write: a text not found is
 * returned unchanged and appended to the file as its own translation.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/translate.h"
#include "tempdir.h"

namespace {

class TranslateTest : public ::testing::Test {
protected:
  void Load(const std::string &name, const std::string &content) {
    TranslateFileName = t.Write(name, content).c_str();
    InitTranslations();
  }
  // The buffers outlive a test, so they are freed and set to null; otherwise the next test would
  // start with old texts or free them twice.
  void TearDown() override {
    free(TranslateBuf);
    free(TranslateUpperBuf);
    TranslateBuf = TranslateUpperBuf = nullptr;
    TranslateFileName = "";
  }
  TempDir t;
};

}  // namespace

TEST_F(TranslateTest, FindsLinePairsIgnoringCaseOfTheEnglish) {
  // Mixes both kinds of line end and leaves the last line without one.
  Load("Translate.txt", "File\r\nDatei\r\n\r\nOpen\nÖffnen\n\r\n&Edit\r\n&Bearbeiten");
  EXPECT_STREQ(Translation("File"), "Datei");
  EXPECT_STREQ(Translation("FILE"), "Datei");
  EXPECT_STREQ(Translation("file"), "Datei");
  EXPECT_STREQ(Translation("Open"), "Öffnen");
  EXPECT_STREQ(StripAndT("&Edit"), "Bearbeiten");
  EXPECT_STREQ(Translation(""), "");
}

TEST_F(TranslateTest, OnlyWholeLinesFollowedByATextCount) {
  // The first "Save" is followed by an empty line and does not count; the second one does. "File"
  // is just part of a line, so it is not found.
  Load("Translate.txt", "Open File\r\nDatei öffnen\r\n\r\nSave\r\n\r\nSave\r\nSichern\r\n");
  EXPECT_STREQ(Translation("Save"), "Sichern");
  EXPECT_STREQ(Translation("File"), "File");
  std::string expected =
      "Open File\r\nDatei öffnen\r\n\r\nSave\r\n\r\nSave\r\nSichern\r\n\r\n\r\nFile\r\nFile";
  EXPECT_EQ(TempDir::Read(TranslateFileName.c_str()), expected);
  // The new pair is found from now on and not appended again.
  EXPECT_STREQ(Translation("file"), "File");
  EXPECT_EQ(TempDir::Read(TranslateFileName.c_str()), expected);
}

TEST_F(TranslateTest, AppendsManyTextsBeyondTheSpareRoom) {
  Load("Translate.txt", "");
  std::string longtext(1500, 'q');
  for (int i = 0; i < 5; i++) {
    std::string text = longtext + std::to_string(i);
    EXPECT_STREQ(Translation(text.c_str()), text.c_str());
  }
  for (int i = 0; i < 5; i++) {
    std::string text = longtext + std::to_string(i);
    EXPECT_STREQ(Translation(text.c_str()), text.c_str());
  }
  // Each new pair takes 4 bytes of line ends, the 1501-character text twice and 2 bytes between:
  // 3008, so 15040 for five.
  EXPECT_EQ(TempDir::Read(TranslateFileName.c_str()).size(), 5 * (4 + 2 * 1501 + 2));
}

TEST_F(TranslateTest, MissingFileMeansNoTranslation) {
  TranslateFileName = (t / "Translate.txt").c_str();
  InitTranslations();
  EXPECT_EQ(TranslateBuf, nullptr);
  EXPECT_TRUE(TranslateFileName.IsEmpty());
  EXPECT_STREQ(Translation("File"), "File");
  EXPECT_STREQ(StripAndT("&File"), "File");
  // With the file name cleared, the failed lookups must not create the file.
  EXPECT_NE(access((t / "Translate.txt").c_str(), F_OK), 0);
}

TEST_F(TranslateTest, FallsBackToALanguageFileOfTheFolder) {
  t.Write("Translate_de.txt", "Cancel\nAbbrechen\n");
  TranslateFileName = (t / "Translate.txt").c_str();
  InitTranslations();
  // The name now points to the file found, so new texts would go there.
  EXPECT_STREQ(TranslateFileName, (t / "Translate_de.txt").c_str());
  EXPECT_STREQ(Translation("Cancel"), "Abbrechen");
}
