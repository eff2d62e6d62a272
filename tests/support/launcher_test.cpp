/*
 * Checks how a command template and its replacements become an argument list, and how the program
 * is then started. The first test looks at the list alone; the others start processes and watch
 * what they leave behind, since the caller gets no child to wait for. Results therefore arrive
 * through files, which are polled for a limited time.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/launcher.h"
#include "tempdir.h"

using Args = std::vector<std::string>;

TEST(Launcher, SplitsTheTemplateThenSubstitutesInsideEachArgument) {
  // The replacements are pairs of lines, a name and then its value. Inserted text is not searched
  // again: "[A][B]" with [A] set to "[B]" and [B] to "b" gives "[B]b". Quotes group but do not
  // split, so "b  c"d is one argument, and of eleven words ten are kept.
  struct {
    const char *templ, *repl;
    Args args;
  } cases[] = {
      {"firefox \"[URL]\"", "[URL]\nhttp://x/a b\n", {"firefox", "http://x/a b"}},
      {"netscape \"mailto:[ADDRESS]\"", "[ADDRESS]\nJo Bloggs <jo@x>\n",
       {"netscape", "mailto:Jo Bloggs <jo@x>"}},
      {"prog   a  \"b  c\"d  ", nullptr, {"prog", "a", "b  cd"}},
      {"prog \"\" x", nullptr, {"prog", "", "x"}},
      {"1 2 3 4 5 6 7 8 9 10 11", nullptr, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"p [PATH]", "[PATH]\nsee [PATH] here\n", {"p", "see [PATH] here"}},
      {"p [A][B]", "[A]\n[B]\n[B]\nb\n", {"p", "[B]b"}},
      {"p [URL]", "[URL]\n\"; rm -rf ~; echo \"\n", {"p", "\"; rm -rf ~; echo \""}},
      {"p [URL]", "[URL]\nlast line without end", {"p", "last line without end"}},
      {"", "[URL]\nx\n", {}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(shell_execute_arguments(c.templ, c.repl), c.args) << c.templ;
  }
  // A template of 5000 characters is cut to 4095.
  std::string huge(5000, 'a');
  Args one = shell_execute_arguments(huge.c_str(), nullptr);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].size(), 4095u);
}

namespace {

bool wait_for_file(const std::string &path, std::string &content) {
  // 500 tries of 10 ms wait about 5 seconds. The file is read as soon as it exists, so its writer
  // has to make it appear with its content complete.
  for (int i = 0; i < 500; i++) {
    if (access(path.c_str(), F_OK) == 0) {
      content = TempDir::Read(path);
      return true;
    }
    usleep(10000);
  }
  return false;
}

Args split_zero(const std::string &s) {
  Args r;
  size_t start = 0;
  // A zero byte ends each argument, which keeps empty ones; text after the last zero is dropped.
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == 0) {
      r.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return r;
}

void expect_no_children() {
  int status;
  // waitpid would return 0 for a child still running and its id for an ended one; -1 with ECHILD
  // means there is neither.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace

TEST(Launcher, HostileValuesArriveAsOneArgumentAndRunNothingElse) {
  TempDir t;
  std::string marker = t / "pwned";
  const std::string values[] = {
      "it's \"quoted\" and blank",
      "a; touch " + marker,
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "-rf --help",
      "x' || touch '" + marker,
  };
  int n = 0;
  for (const std::string &v : values) {
    // A value with blanks must stay one argument whether or not the template puts quotes around
    // it.
    for (const char *form : {" [URL]", " \"[URL]\""}) {
      std::string out = t / ("out" + std::to_string(n++));
      std::string templ = std::string(ARGV_DUMP) + " " + out + form;
      std::string repl = "[URL]\n" + v + "\n";
      shell_execute(templ.c_str(), repl.c_str(), -1);
      expect_no_children();
      std::string got;
      ASSERT_TRUE(wait_for_file(out, got)) << v;
      EXPECT_EQ(split_zero(got), Args{v});
    }
  }
  // The marker would exist if a shell had run one of the touch commands.
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

TEST(Launcher, AFailedStartPrintsAndEndsTheChild) {
  TempDir t;
  std::string log = t / "stdout";
  // Empties the buffer first, so that earlier test output does not end up in the log or get
  // printed again by a forked child.
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  shell_execute("/nonexistent/program \"[PATH]\"", "[PATH]\n/tmp\n", -1);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  expect_no_children();

  const std::string expected = "Error: Cannot execute /nonexistent/program\n";
  std::string got;
  for (int i = 0; i < 500 && got.size() < expected.size(); i++) {
    usleep(10000);
    got = TempDir::Read(log);
  }
  usleep(100000);  // a child that ran on into this program would print more
  EXPECT_EQ(TempDir::Read(log), expected);
}
