// Starts an external program (web browser, mail program, file manager) from a command-line
// template such as: firefox "[URL]"
#ifndef VEMRA_SUPPORT_LAUNCHER_H
#define VEMRA_SUPPORT_LAUNCHER_H

#include <string>
#include <vector>

// The template is split into at most 10 arguments at blanks outside double quotes (quotes are
// dropped); then every placeholder inside an argument is replaced by its value, so a value
// always stays one argument whatever it holds. replacements: pairs of lines, placeholder then
// value, each ended by "\n" (or null). No shell is involved.
std::vector<std::string> shell_execute_arguments(const char *templ, const char *replacements);

// Runs the program with those arguments, searched on the executable path, and returns at once.
// The child closes the descriptor close_in_child first (the X connection; -1 for none). A program that cannot be
// started prints "Error: Cannot execute <program>". Nothing is reported to the caller and no
// child is left behind to be waited for.
void shell_execute(const char *templ, const char *replacements, int close_in_child);

#endif
