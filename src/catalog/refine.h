// Constraints the route catalog cannot express: required fields, allowed
// values and closed bodies for a few operations, and no body for reads.
#pragma once

#include "catalog/operation.h"

namespace tarn::catalog {

// Adds the constraints to `op.input` in place. Returns true when `op` now
// has a "properties" map of its own (reads, the publication update), false
// when it kept the one derived from its catalog entry. Operations of one
// entry share that map: what refine adds inside it for one of them shows in
// all that kept it, which `All` arranges.
bool refine(Operation& op);

}  // namespace tarn::catalog
