// A fresh folder under the system's temporary folder, removed with its contents afterwards.
#ifndef VEMRA_TESTS_SUPPORT_TEMPDIR_H
#define VEMRA_TESTS_SUPPORT_TEMPDIR_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class TempDir {
public:
  TempDir() {
    char tmpl[] = "/tmp/vemra-test-XXXXXX";
    char *made = mkdtemp(tmpl);
    if (made) path = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string &name) const { return path + "/" + name; }
  // Writes a file below the folder, making the folders on its way.
  std::string Write(const std::string &name, const std::string &content) const {
    std::string full = *this / name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    if (FILE *f = fopen(full.c_str(), "wb")) {
      fwrite(content.data(), 1, content.size(), f);
      fclose(f);
    }
    return full;
  }
  static std::string Read(const std::string &full) {
    std::string r;
    if (FILE *f = fopen(full.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof(buf), f)) > 0) r.append(buf, n);
      fclose(f);
    }
    return r;
  }
  std::string path;
};

#endif
