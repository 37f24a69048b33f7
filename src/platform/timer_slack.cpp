#include "platform/timer_slack.h"

// prctl is Linux's own call: neither POSIX nor X11.
#ifdef __linux__
#include <sys/prctl.h>

void allow_timer_slack() { prctl(PR_SET_TIMERSLACK, 1000000UL, 0, 0, 0); }

#else

void allow_timer_slack() {}

#endif
