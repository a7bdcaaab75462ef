#pragma once

#include "ui/session.h"

namespace odovant {

// The maintenance entry form: finds out whether the log is empty (the read of
// its last record fails for an empty log), then shows the form.
Step RunEntryForm(Session& s);
// The form itself, once the empty-log check is done (s.newLog tells).
Step RunEntryFormNext(Session& s);

}  // namespace odovant
