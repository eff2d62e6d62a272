/*
 * A string of zero-terminated text in a malloc'ed buffer that it owns. bufsize is the room without
 * the terminator, while the length is measured by strlen each time, so text may be shorter than
 * its buffer. Empty strings without a buffer share the static Empty_Text, and numbers are
 * formatted in the static numbuf and copied from there. Changes go through MakeBuf, ResizeBuf and
 * DeleteBuf, which keep text and bufsize in step.
 */
#include "support/easystr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "support/strfuncs.h"

// Shared by every string without a buffer: it must stay zero and must not be freed, hence the
// tests of bufsize and of this address below.
char EasyStr::Empty_Text[1] = {0};
// Holds one result at a time: the next conversion of a number or character, for whichever string,
// overwrites it.
char EasyStr::numbuf[32];

EasyStr::EasyStr() : bufsize(0), text(Empty_Text) {}

EasyStr::EasyStr(const char *t) : bufsize(0), text(Empty_Text) {
  t = ToText(t);
  MakeBuf(int(strlen(t)));
  if (bufsize) memcpy(text, t, size_t(bufsize) + 1);
}

EasyStr::EasyStr(const char *t1, const char *t2) : bufsize(0), text(Empty_Text) {
  t1 = ToText(t1);
  t2 = ToText(t2);
  size_t l1 = strlen(t1), l2 = strlen(t2);
  MakeBuf(int(l1 + l2));
  if (bufsize) {
    memcpy(text, t1, l1);
    memcpy(text + l1, t2, l2 + 1);
  }
}

EasyStr::EasyStr(char c) : EasyStr(CharToString(c)) {}
// Copies up to the first zero, so the copy's buffer is just as long as the text, whatever spare
// room the source had.
EasyStr::EasyStr(const EasyStr &s) : EasyStr(s.text) {}
EasyStr::EasyStr(int n) : EasyStr(ToText(n)) {}
EasyStr::EasyStr(long n) : EasyStr(ToText(n)) {}
EasyStr::EasyStr(unsigned int n) : EasyStr(ToText(n)) {}
EasyStr::EasyStr(unsigned long n) : EasyStr(ToText(n)) {}
EasyStr::EasyStr(bool b) : EasyStr(ToText(b)) {}

EasyStr::~EasyStr() { DeleteBuf(); }

const char *EasyStr::ToText(int n) {
  snprintf(numbuf, sizeof(numbuf), "%i", n);
  return numbuf;
}
const char *EasyStr::ToText(long n) {
  snprintf(numbuf, sizeof(numbuf), "%li", n);
  return numbuf;
}
const char *EasyStr::ToText(unsigned int n) {
  snprintf(numbuf, sizeof(numbuf), "%u", n);
  return numbuf;
}
const char *EasyStr::ToText(unsigned long n) {
  snprintf(numbuf, sizeof(numbuf), "%lu", n);
  return numbuf;
}

char *EasyStr::CharToString(char c) {
  numbuf[0] = c;
  numbuf[1] = 0;
  return numbuf;
}

// Does not free the buffer held before: the caller has released it or, like ResizeBuf, keeps its
// address.
void EasyStr::MakeBuf(int n) {
  if (n <= 0) {
    bufsize = 0;
    text = Empty_Text;
    return;
  }
  text = static_cast<char *>(malloc(size_t(n) + 1));
  if (!text) abort();
  text[0] = 0;
  bufsize = n;
}

void EasyStr::DeleteBuf() {
  if (text != Empty_Text) free(text);
  text = Empty_Text;
  bufsize = 0;
}

void EasyStr::ResizeBuf(int n) {
  if (n < 0) n = 0;
  char *old = text;
  int oldsize = bufsize;
  MakeBuf(n);
  if (n) {
    // Growing "hello" to 8 keeps 5 characters and zeroes 4 bytes; cutting it to 3 keeps "hel" and
    // zeroes 1.
    size_t keep = strnlen(old, size_t(n));
    memcpy(text, old, keep);
    memset(text + keep, 0, size_t(n) + 1 - keep);
  }
  if (old != Empty_Text && oldsize) free(old);
}

bool EasyStr::IsInside(const char *p) const {
  if (bufsize == 0) return false;
  // std::less_equal orders pointers into unrelated blocks too, which a plain <= does not promise.
  std::less_equal<const char *> le;
  return le(text, p) && le(p, text + bufsize);
}

int EasyStr::Length() const { return int(strlen(text)); }

void EasyStr::EqualsString(const char *t) {
  t = ToText(t);
  size_t len = strlen(t);
  // The source is part of this buffer: freeing it would lose the text, and the two ranges may
  // overlap, hence memmove.
  if (IsInside(t)) {
    memmove(text, t, len + 1);
    return;
  }
  int L = int(len);
  // The buffer is reused when the text fits and leaves at most 128 bytes spare. With room for 200,
  // a text of 72 stays in place and one of 71 gets a new buffer.
  if (!(L > 0 && L <= bufsize && bufsize - L <= 128)) {
    DeleteBuf();
    MakeBuf(L);
  }
  if (bufsize) memcpy(text, t, len + 1);
}

void EasyStr::PlusEqualsString(const char *t) {
  t = ToText(t);
  size_t add = strlen(t);
  if (add == 0) return;
  // A string appended to itself (or to part of itself) is copied first.
  char *copy = nullptr;
  if (IsInside(t)) {
    copy = static_cast<char *>(malloc(add + 1));
    if (!copy) abort();
    memcpy(copy, t, add + 1);
    t = copy;
  }
  size_t len = strlen(text);
  // Grows to the exact length, so a run of appends may reallocate each time.
  if (size_t(bufsize) < len + add) ResizeBuf(int(len + add));
  memcpy(text + len, t, add + 1);
  free(copy);
}

int EasyStr::Compare(const char *t) const { return strcmp(text, ToText(t)); }

void EasyStr::SetLength(int n) { ResizeBuf(n); }

void EasyStr::Delete(int pos, int n) {
  int len = Length();
  if (n <= 0 || pos < 0 || pos >= len) return;
  if (pos + n >= len) {
    text[pos] = 0;
    return;
  }
  // Delete(1, 2) on "abcdef" moves "def" and its zero, 4 bytes, to give "adef". The buffer keeps
  // its size.
  memmove(text + pos, text + pos + n, size_t(len - pos - n) + 1);
}

void EasyStr::Insert(const char *str, int pos) {
  EasyStr ins(str);  // own copy: str may point into this string
  int len = Length(), add = ins.Length();
  if (pos < 0 || pos > len || add == 0) return;
  if (bufsize < len + add) ResizeBuf(len + add);
  // The tail moves first, with its zero. Putting "cd" at 2 in "abef" moves 3 bytes to offset 4,
  // then fills the gap.
  memmove(text + pos + add, text + pos, size_t(len - pos) + 1);
  memcpy(text + pos, ins.text, size_t(add));
}

char *EasyStr::Right() const {
  int len = Length();
  return len ? text + len - 1 : text;
}

// Points into this string, so a later change may invalidate it: Rights(2) of "disk.st" is text +
// 5. Lefts has to copy, because its result needs a zero of its own.
char *EasyStr::Rights(int n) const {
  int len = Length();
  if (n >= len) return text;
  if (n <= 0) return text + len;
  return text + len - n;
}

char EasyStr::RightChar() const {
  int len = Length();
  return len ? text[len - 1] : 0;
}

EasyStr EasyStr::Lefts(int n) const {
  EasyStr r;
  int len = Length();
  if (n <= 0) return r;
  if (n > len) n = len;
  r.MakeBuf(n);
  if (n) {
    memcpy(r.text, text, size_t(n));
    r.text[n] = 0;
  }
  return r;
}

EasyStr EasyStr::Mids(int pos, int n) const {
  int len = Length();
  if (pos < 0 || pos >= len || n <= 0) return EasyStr();
  // The tail is copied first and Lefts then cuts it, so an n past the end simply gives the whole
  // tail.
  return EasyStr(text + pos).Lefts(n);
}

EasyStr EasyStr::UpperCase() const {
  EasyStr r(text);
  strupr(r.text);
  return r;
}

void EasyStr::RPad(int n, char fill) {
  int len = Length();
  // A string already long enough is left alone, never cut. "ab" padded to 5 gets 3 fill
  // characters.
  if (len >= n) return;
  SetLength(n);
  memset(text + len, fill, size_t(n - len));
  text[n] = 0;
}

int EasyStr::InStr(const char *t) const {
  // An empty t is found at 0, as strstr defines it; -1 means absent.
  const char *p = strstr(text, ToText(t));
  return p ? int(p - text) : -1;
}
