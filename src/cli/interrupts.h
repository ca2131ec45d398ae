// Turns the interrupt signal into the cancellation of the run's context,
// and keeps the termination signals from cutting short work that a run
// must finish (Context::TerminationShield).
#pragma once

#include "util/context.h"

namespace tarn::cli {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (and so in every
// thread it starts later) and waits for them in a thread of their own:
//  - the first SIGINT cancels `ctx`; later ones are absorbed while the
//    command winds down;
//  - SIGTERM or SIGHUP cancels `ctx` in the same way while a termination
//    shield is raised in its tree, and otherwise ends the process by that
//    signal at once, as without this watcher.
// A termination signal that the process was started with ignored (nohup)
// stays ignored. Child processes must unblock them. The watching thread
// starts at the first look for cancellation.
void cancel_on_interrupt(const ContextPtr& ctx);

}  // namespace tarn::cli
