// Catching the 68000 exceptions an access raises, with a recovery point of the test's own
// in place of the run loop's.
#ifndef VEMRA_TESTS_CPU_RAISES_H
#define VEMRA_TESTS_CPU_RAISES_H

#include <csetjmp>

#include "cpu/exception.h"

// 1 when the access raised a 68000 exception (the record is in ExceptionObject).
template <class F>
int raises(F access) {
  jmp_buf recovery;
  jmp_buf *saved = pJmpBuf;
  volatile int raised = 0;
  pJmpBuf = &recovery;
  if (setjmp(recovery)) {
    raised = 1;
  } else {
    access();
  }
  pJmpBuf = saved;
  return raised;
}

#endif
