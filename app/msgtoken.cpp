#include "app/msgtoken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdint>

namespace {

uint32_t token[MSG_TOKEN_WORDS];
bool token_chosen = false;

bool read_random(void *buf, size_t n) {
  ssize_t got = getrandom(buf, n, 0);
  if (got == ssize_t(n)) return true;
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  got = read(fd, buf, n);
  close(fd);
  return got == ssize_t(n);
}

}  // namespace

bool ChooseMessageToken() {
  token_chosen = read_random(token, sizeof token);
  return token_chosen;
}

void SendTokenMessage(Display *d, Window w, Atom type, long l0) {
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.display = d;
  ev.xclient.window = w;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  for (int i = 0; i < MSG_TOKEN_WORDS; i++) ev.xclient.data.l[1 + i] = long(token[i]);
  XSendEvent(d, w, False, 0, &ev);
  XFlush(d);
}

bool MessageHasToken(const XClientMessageEvent &cm) {
  if (!token_chosen || cm.format != 32) return false;
  uint32_t diff = 0;
  for (int i = 0; i < MSG_TOKEN_WORDS; i++) diff |= uint32_t(cm.data.l[1 + i]) ^ token[i];
  return diff == 0;
}
