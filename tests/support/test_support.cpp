// Shared helpers for the unit tests live here; none are needed yet.
