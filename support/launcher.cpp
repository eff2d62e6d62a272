#include "support/launcher.h"

#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kMaxArgs = 10;
const size_t kMaxTemplateText = 4095;

std::vector<std::string> split_template(const char *templ) {
  std::vector<std::string> args;
  std::string cur;
  bool in_arg = false, quoted = false;
  size_t text = 0;
  for (const char *p = templ; *p; p++) {
    if (*p == '"') {
      quoted = !quoted;
      in_arg = true;
      continue;
    }
    if (*p == ' ' && !quoted) {
      if (in_arg) args.push_back(cur);
      cur.clear();
      in_arg = false;
      if (int(args.size()) == kMaxArgs) return args;
      continue;
    }
    in_arg = true;
    if (text < kMaxTemplateText) {
      cur += *p;
      text++;
    }
  }
  if (in_arg && int(args.size()) < kMaxArgs) args.push_back(cur);
  return args;
}

std::vector<std::pair<std::string, std::string>> parse_replacements(const char *r) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!r) return pairs;
  while (*r) {
    const char *end = strchr(r, '\n');
    std::string key(r, end ? size_t(end - r) : strlen(r));
    if (!end) break;
    r = end + 1;
    end = strchr(r, '\n');
    std::string value(r, end ? size_t(end - r) : strlen(r));
    if (!key.empty()) pairs.emplace_back(key, value);
    r = end ? end + 1 : r + value.size();
  }
  return pairs;
}

// One pass from left to right: an inserted value is never scanned again.
std::string substitute(const std::string &arg,
                       const std::vector<std::pair<std::string, std::string>> &pairs) {
  std::string out;
  size_t i = 0;
  while (i < arg.size()) {
    bool replaced = false;
    for (const auto &kv : pairs) {
      if (arg.compare(i, kv.first.size(), kv.first) == 0) {
        out += kv.second;
        i += kv.first.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += arg[i++];
  }
  return out;
}

}  // namespace

std::vector<std::string> shell_execute_arguments(const char *templ, const char *replacements) {
  std::vector<std::string> args = split_template(templ ? templ : "");
  auto pairs = parse_replacements(replacements);
  for (auto &a : args) a = substitute(a, pairs);
  return args;
}

void shell_execute(const char *templ, const char *replacements, int close_in_child) {
  std::vector<std::string> args = shell_execute_arguments(templ, replacements);
  if (args.empty()) return;
  // Everything the child needs is prepared here: between fork and exec it only makes calls
  // that are safe in a child of a threaded process.
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  std::string failed = "Error: Cannot execute " + args[0] + "\n";

  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    // The first child starts the program from a second one and ends at once, so the program
    // belongs to init and the parent only waits for this short-lived child.
    if (close_in_child >= 0) close(close_in_child);
    pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp(argv[0], argv.data());
      ssize_t ignored = write(STDOUT_FILENO, failed.data(), failed.size());
      (void)ignored;
      _exit(0);
    }
    _exit(0);
  }
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}
