#pragma once
// The managed state: one instance of each item for the life of the process,
// made before the first window and reachable from every command and thread.
// Each item carries its own lock or atomic; none is ever held with another.

#include "app/clock.h"
#include "serial/serial_service.h"
#include "system/system_state.h"

namespace rv {

class EventBus;

struct ManagedState {
  explicit ManagedState(EventBus& events) : serial(events) {}

  Serial serial;
  Clock clock;
  // Loaded at set-up, once the main window exists.
  SystemState system;
};

}  // namespace rv
