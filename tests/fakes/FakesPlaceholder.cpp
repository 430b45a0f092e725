// Keeps the library non-empty until the first fake lands.
