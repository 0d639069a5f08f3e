// Placeholder: replaced by the Qt test main.
