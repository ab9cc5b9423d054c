#pragma once

namespace vorsett {

// Keeps the memory of large blocks the program frees in its heap for the next
// ones instead of giving it back to the system. A switch session of tens of
// thousands of windows builds tables of megabytes and frees them when the
// overlay closes; given back, the next session would fault every page of
// them in again. Called once, first thing in `main`, before other threads
// start.
void keepLargeBlocksInHeap();

}  // namespace vorsett
