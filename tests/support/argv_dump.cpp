// Test helper: writes its arguments after the first, each ended by a zero byte, to the file
// named by the first (written beside it and renamed, so readers never see half of it).
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  if (argc < 2) return 1;
  std::string tmp = std::string(argv[1]) + ".part";
  FILE *f = fopen(tmp.c_str(), "wb");
  if (!f) return 1;
  for (int i = 2; i < argc; i++) fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
  fclose(f);
  return rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
