#pragma once
// Running the test thread's event loop while a test waits for something that
// other threads (a server, a worker pool) bring about.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>

namespace rv::testing {

// Pumps until `done()` or the timeout; returns whether it came true.
template <typename Pred>
bool pumpUntil(Pred done, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done()) return true;
    if (timer.elapsed() >= timeout.count()) return false;
  }
}

inline void pumpFor(std::chrono::milliseconds span) {
  pumpUntil([] { return false; }, span);
}

}  // namespace rv::testing
