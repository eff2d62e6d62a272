/*
 * Helpers for running a tool and reading its profile: bench_temp_file makes the file, bench_spawn
 * can fill it, and callgrind_total reads the count from a profile.
 */
#include "callgrind_profile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

extern char **environ;

std::string bench_temp_file(const char *what)
{
  const char *dir = getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + what + ".XXXXXX";
  // mkstemp writes the final name over the X's, so it needs a writable buffer ending in a zero.
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0)
    return "";
  close(fd);
  return name.data();
}

bool bench_spawn(const std::vector<std::string> &argv, const std::string &out_path)
{
  std::vector<char *> args;
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without O_CREAT the output file must already exist, as one from bench_temp_file does; old
  // contents are dropped.
  if (!out_path.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t child;
  int status = -1;
  bool spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (spawned)
    waitpid(child, &status, 0);
  // A child ended by a signal counts as a failure, whatever it had written.
  return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double callgrind_total(const std::string &path)
{
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 7, "totals:") == 0)
      return atof(line.c_str() + 7);
  return 0;
}
