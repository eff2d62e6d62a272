/*
 * Draws three random words at start-up, adds them to each client message sent and compares them on
 * arrival. ChooseMessageToken must succeed before MessageHasToken accepts anything.
 */
#include "app/msgtoken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cstdint>

#include "toolkit/qvk.h"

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
  qvk::send_event(d, w, type, l0, long(token[0]), long(token[1]), long(token[2]));
  XFlush(d);
}

bool MessageHasToken(const XClientMessageEvent &cm) {
  if (!token_chosen || cm.format != 32) return false;
  uint32_t diff = 0;
  // Casting back to 32 bits drops the sign extension Xlib gives data longs on 64-bit systems.
  for (int i = 0; i < MSG_TOKEN_WORDS; i++) diff |= uint32_t(cm.data.l[1 + i]) ^ token[i];
  return diff == 0;
}
