// Turns the interrupt signal into the cancellation of the run's context.
#pragma once

#include "util/context.h"

namespace tarn::cli {

// Blocks SIGINT in the calling thread (and so in every thread it starts
// later) and cancels `ctx` when the first SIGINT arrives; later ones are
// absorbed while the command winds down. Child processes must unblock it.
// The watching thread starts at the first look for cancellation.
void cancel_on_interrupt(const ContextPtr& ctx);

}  // namespace tarn::cli
