// Keeps korva_ui a valid library while it has no sources of its own.
