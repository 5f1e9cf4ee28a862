#pragma once

#include "app/desktop/single_instance_protocol.h"

#include <QString>

// What became of a request to the running instance.
struct InstanceReply {
    enum class Outcome {
        // The instance took the request on.
        accepted,
        // The instance answered with a reason not to (an unknown transform).
        refused,
        // Nobody listens on the socket: no instance runs.
        notRunning,
        // Something listens but gave no answer the protocol knows in time.
        noAnswer,
    };
    Outcome outcome = Outcome::notRunning;
    // The instance's reason when refused; what went wrong when there was no answer.
    QString detail;
};

// Sends one request to the instance listening on `socketPath` and waits up to
// `timeoutMs` for each step of the exchange. Blocking: for a process without
// a running event loop (the command line, a start before its loop runs).
InstanceReply askRunningInstance(const QString& socketPath, const instance_protocol::Request& request,
                                 int timeoutMs = 3000);
