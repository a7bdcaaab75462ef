// Shared helpers for the unit tests live here; none are needed yet, so this
// translation unit is intentionally empty.
