// Replaced by the first engine source.
