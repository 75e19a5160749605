#pragma once
// The managed state: one instance of each item for the life of the process,
// made before the first window and reachable from every command and thread.
// Each item carries its own lock or atomic; none is ever held with another.

#include "app/clock.h"
#include "app/events.h"
#include "output/ola_commands.h"
#include "output/ola_thread.h"
#include "remote/remote_slot.h"
#include "serial/serial_service.h"
#include "system/system_state.h"

namespace rv {

struct ManagedState {
  explicit ManagedState(EventBus& events)
      : serial(events),
        remote([&events](const QString& name, const QJsonValue& payload) { events.send(name, payload); }),
        ola([&events](const OlaStatus& status) { events.send(QStringLiteral("ola-state"), olaStatusJson(status)); }) {}

  Serial serial;
  Clock clock;
  RemoteSlot remote;
  // Loaded at set-up, once the main window exists.
  SystemState system;
  // The OLA road, started when the page asks for it.
  OlaOutput ola;
};

}  // namespace rv
