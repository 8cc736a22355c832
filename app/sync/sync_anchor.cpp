// Intentionally empty until the first sync source lands.
