// Replaced by the first port.
