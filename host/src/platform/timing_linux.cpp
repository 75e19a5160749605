#include "platform/timing.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

#include <immintrin.h>

namespace rv::platform {

namespace {

timespec toTimespec(MonoClock::time_point t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ts;
}

// Used only if the absolute-deadline sleep is refused: sleep most of the way
// with an ordinary sleep, then spin for the last 2 ms.
void sleepThenSpin(MonoClock::time_point deadline) {
  constexpr auto margin = std::chrono::milliseconds(2);
  for (;;) {
    const auto remaining = deadline - MonoClock::now();
    if (remaining <= std::chrono::nanoseconds::zero()) return;
    if (remaining > margin) {
      std::this_thread::sleep_for(remaining - margin);
    } else {
      while (MonoClock::now() < deadline) _mm_pause();
      return;
    }
  }
}

}  // namespace

void sleepUntil(MonoClock::time_point deadline) {
  if (deadline <= MonoClock::now()) return;
  const timespec ts = toTimespec(deadline);
  for (;;) {
    const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    if (rc == 0) return;
    if (rc != EINTR) {
      sleepThenSpin(deadline);
      return;
    }
  }
}

bool raiseThreadPriority() {
  // The highest normal level, not real-time scheduling: a lower nice value
  // for this thread alone, at most -10. What is allowed is the kernel's call
  // (RLIMIT_NICE, or CAP_SYS_NICE, which ignores that limit), so each level
  // is tried from the highest down.
  const pid_t tid = static_cast<pid_t>(gettid());
  for (int nice = -10; nice < 0; ++nice) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) return true;
  }
  return false;
}

void setThreadName(const char* name) {
  char shortName[16] = {};
  for (int i = 0; i < 15 && name[i] != '\0'; ++i) shortName[i] = name[i];
  pthread_setname_np(pthread_self(), shortName);
}

}  // namespace rv::platform
