#pragma once
// How WriteFileAtomically brings a new file into place (not part of the
// layer's interface; tests run the saves both ways).
namespace platform::detail {

// Whether a save may first write an unnamed file in the target's folder and
// give it the target's name once complete (where the system offers unnamed
// files), rather than going straight to a named temporary file renamed over
// the target. On by default, and switched off for good at the first sign
// that the system does not offer it. Returns the previous setting.
bool AllowUnnamedSaves(bool allow);

} // namespace platform::detail
