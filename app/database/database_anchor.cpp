// Intentionally empty until the first database source lands.
