// EasyStr: the program's string, an owned zero-terminated buffer with its capacity.
// An empty string of capacity 0 points at the one shared Empty_Text and allocates nothing.
// Numbers and characters given to the operators are first written into the shared numbuf,
// so the class is for the main thread only.
#ifndef VEMRA_SUPPORT_EASYSTR_H
#define VEMRA_SUPPORT_EASYSTR_H

class EasyStr {
public:
  int bufsize;  // characters the buffer can hold, terminator not counted
  char *text;   // bufsize + 1 bytes, or Empty_Text when bufsize is 0

  static char Empty_Text[1];
  static char numbuf[32];

  EasyStr();
  EasyStr(const char *t);
  EasyStr(const char *t1, const char *t2);
  EasyStr(char c);
  EasyStr(const EasyStr &s);
  EasyStr(int n);
  EasyStr(long n);
  EasyStr(unsigned int n);
  EasyStr(unsigned long n);
  EasyStr(bool b);
  ~EasyStr();

  char *c_str() const { return text; }
  operator char *() const { return text; }

  bool IsEmpty() const { return text[0] == 0; }
  bool Empty() const { return text[0] == 0; }
  bool NotEmpty() const { return text[0] != 0; }
  int Length() const;

  void SetLength(int n);
  void Delete(int pos, int n);
  void Insert(const char *str, int pos);
  char *Right() const;
  char *Rights(int n) const;
  char RightChar() const;
  EasyStr Lefts(int n) const;
  EasyStr Mids(int pos, int n) const;
  EasyStr UpperCase() const;
  void RPad(int n, char fill);
  int InStr(const char *t) const;

  // Operand to text, written into numbuf for numbers and characters.
  static const char *ToText(const char *t) { return t ? t : Empty_Text; }
  static const char *ToText(const EasyStr &s) { return s.text; }
  static const char *ToText(const EasyStr *s) { return s ? s->text : Empty_Text; }
  static const char *ToText(int n);
  static const char *ToText(long n);
  static const char *ToText(short n) { return ToText(int(n)); }
  static const char *ToText(unsigned int n);
  static const char *ToText(unsigned long n);
  static const char *ToText(unsigned short n) { return ToText((unsigned int)n); }
  static const char *ToText(unsigned char n) { return ToText((unsigned int)n); }
  static const char *ToText(bool b) { return b ? "1" : "0"; }
  static const char *ToText(char c) { return CharToString(c); }
  static char *CharToString(char c);

#define VEMRA_EASYSTR_OPERATORS(T)                                                    \
  EasyStr &operator=(T v) { EqualsString(ToText(v)); return *this; }                  \
  EasyStr &operator+=(T v) { PlusEqualsString(ToText(v)); return *this; }             \
  EasyStr operator+(T v) const { return EasyStr(text, ToText(v)); }                   \
  bool operator==(T v) const { return Compare(ToText(v)) == 0; }                      \
  bool operator!=(T v) const { return Compare(ToText(v)) != 0; }
  VEMRA_EASYSTR_OPERATORS(const char *)
  VEMRA_EASYSTR_OPERATORS(const EasyStr &)
  VEMRA_EASYSTR_OPERATORS(const EasyStr *)
  VEMRA_EASYSTR_OPERATORS(int)
  VEMRA_EASYSTR_OPERATORS(long)
  VEMRA_EASYSTR_OPERATORS(short)
  VEMRA_EASYSTR_OPERATORS(unsigned int)
  VEMRA_EASYSTR_OPERATORS(unsigned long)
  VEMRA_EASYSTR_OPERATORS(unsigned short)
  VEMRA_EASYSTR_OPERATORS(unsigned char)
  VEMRA_EASYSTR_OPERATORS(bool)
  VEMRA_EASYSTR_OPERATORS(char)
#undef VEMRA_EASYSTR_OPERATORS

  void EqualsString(const char *t);
  void PlusEqualsString(const char *t);
  int Compare(const char *t) const;

private:
  void MakeBuf(int n);  // fresh buffer of n characters (0: the shared empty text)
  void DeleteBuf();
  void ResizeBuf(int n);
  bool IsInside(const char *p) const;
};

#endif
