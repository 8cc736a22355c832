// Intentionally empty until the first connection source lands.
