// Whole files and folder trees on the host for the folder view: copy (links
// copied as links), compare, remove (links removed, never followed) and move,
// which copies, checks the copy and only then deletes the source when a plain
// rename cannot cross file systems.
#pragma once

#include "support/easystr.h"

// Something, a broken link included, is at the path.
bool path_taken(const char* path);
// Copies from to to, which must not exist yet; nothing is left at to on failure.
bool copy_tree(const char* from, const char* to);
// The two trees hold the same names, links, and bytes.
bool same_tree(const char* a, const char* b);
// Removes the path and, for a folder, all it holds; true when nothing is left there.
bool remove_tree(const char* path);
// Moves from to to; with replace an existing file at to gives way, otherwise
// an existing to makes it fail. True when to holds the source and from is gone.
bool move_tree(const char* from, const char* to, bool replace);
// path lies in folder or below it, links worked out; a path that does not
// exist yet counts by its parent folder.
bool path_inside(const char* path, const char* folder);
